// The wizard's last step: the driver warnings, the token's result and the
// manual module choice, rescanned when shown and on "Yeniden Tara".
import { useCallback, useEffect, useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { useStore } from "../lib/store";
import { setupWizard } from "../nav/setupWizard";
import { refreshToken, tokenStateStore, type TokenState } from "../signing/tokenState";
import { ManualModulePicker } from "./ManualModulePicker";

interface DriverFlags {
  bitnessMismatch?: unknown;
  readerServiceDown?: unknown;
}

function TokenResult({ token }: { token: TokenState }) {
  if (token.error) {
    return (
      <p className="setup__error" role="alert">
        {token.error}
      </p>
    );
  }
  const subject = token.certs[0]?.subject_cn;
  if (token.status?.token_present && subject) {
    return (
      <div className="setup__done" role="status">
        <span className="setup__done-icon" aria-hidden="true">
          ✓
        </span>
        <p className="setup__done-title">Sertifikanız görüldü: {subject}</p>
        <p className="setup__done-sub">Kurulum tamamlandı, artık imzalayabilirsiniz.</p>
        <button type="button" className="setup__btn setup__btn--primary" onClick={setupWizard.hide}>
          Bitti
        </button>
      </div>
    );
  }
  if (token.status?.token_present) return <p className="setup__hint">Kart okundu ama sertifika bulunamadı. ESHS aktivasyonunuzu tamamlayın.</p>;
  if (token.status && !token.status.token_present) return <p className="setup__hint">Sürücü hazır, token'ı takın.</p>;
  return null;
}

export function RescanPanel() {
  const token = useStore(tokenStateStore);
  const [driver, setDriver] = useState<DriverFlags>({});
  const [scanning, setScanning] = useState(false);
  const shown = useRef(true);
  const rescan = useCallback(async () => {
    setScanning(true);
    const status = callCommand<DriverFlags>("driver_status").then(
      (answer) => shown.current && answer && setDriver(answer),
      () => undefined,
    );
    await Promise.all([status, refreshToken()]);
    if (shown.current) setScanning(false);
  }, []);
  useEffect(() => {
    shown.current = true;
    void rescan();
    return () => {
      shown.current = false;
    };
  }, [rescan]);
  return (
    <div className="setup__verify">
      <div className="setup__verify-actions">
        <button type="button" className="setup__btn" disabled={scanning} aria-busy={scanning} onClick={() => void rescan()}>
          {scanning ? "Taranıyor…" : "Yeniden Tara"}
        </button>
      </div>
      {driver.bitnessMismatch === true && (
        <p className="setup__warning" role="alert">
          Bu bilgisayarda yalnızca 32-bit kart yazılımı bulundu. Bu uygulama 64-bit çalışır: kart yazılımının 64-bit paketini indirip kurun.
        </p>
      )}
      {driver.readerServiceDown === true && (
        <p className="setup__warning" role="alert">
          Kart okuyucu servisi çalışmıyor gibi görünüyor. Bilgisayarınızı yeniden başlatmayı ya da kart okuyucuyu yeniden takmayı deneyin.
        </p>
      )}
      <TokenResult token={token} />
      <ManualModulePicker />
    </div>
  );
}

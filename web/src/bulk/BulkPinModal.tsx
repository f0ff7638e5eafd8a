// The PIN dialog of the run: the PIN typed once, the list confirmed, the
// phases while the run starts, and the certificate-risk confirmation.
import { useEffect, useRef, useState } from "react";
import { PinKeypad } from "../lib/PinKeypad";
import { useStore } from "../lib/store";
import { tokenStateStore } from "../signing/tokenState";
import { baseName } from "../lib/fileName";
import { closeBulkPinDialog, setBulkPin, startBulkRun } from "./bulkRun";
import { bulkStore, patchBulk, selectedDocPaths, type RunPhase } from "./bulkState";
import { BulkModal } from "./BulkModal";
import { CertRiskNotice } from "./CertRiskNotice";

const kPhases: readonly { phase: RunPhase; label: string }[] = [
  { phase: "cert_check", label: "Sertifika ve iptal durumu kontrol ediliyor" },
  { phase: "pin_check", label: "PIN doğrulanıyor" },
  { phase: "signing", label: "Belgeler imzalanıyor" },
];

function RunStepList({ current }: { current: RunPhase | null }) {
  const at = kPhases.findIndex((p) => p.phase === current);
  return (
    <ol className="pin-modal__steps" aria-label="İmza adımları" aria-live="polite">
      {kPhases.map((p, i) => {
        const state = at < 0 || i > at ? "pending" : i === at ? "active" : "done";
        return (
          <li key={p.phase} className={`pin-modal__step pin-modal__step--${state}`} data-state={state}>
            <span className="pin-modal__dot" aria-hidden="true" />
            {p.label}
          </li>
        );
      })}
    </ol>
  );
}

export function BulkPinModal() {
  const s = useStore(bulkStore);
  const token = useStore(tokenStateStore);
  const cert = token.certs.find((c) => c.thumbprint === token.selectedThumbprint) ?? null;
  const [confirming, setConfirming] = useState(false);
  const pinField = useRef<HTMLInputElement>(null);
  const paths = selectedDocPaths(s);
  const ready = s.pin !== "" && !s.signing;
  const confirmPhase = confirming && !s.signing && !s.abortedReason;

  useEffect(() => {
    if (s.abortedReason) setConfirming(false);
  }, [s.abortedReason]);
  useEffect(() => {
    if (!confirmPhase) pinField.current?.focus();
  }, [confirmPhase]);

  const riskConfirmed = () => {
    patchBulk({ needsCertRiskConfirm: false, certRiskKind: null, abortedReason: null });
    if (cert) void startBulkRun(cert, false, true);
  };

  return (
    <BulkModal title={cert?.subject_cn ?? "Sertifika"} label={confirmPhase ? "İmzalamayı onayla" : "PIN girişi"} onDismiss={closeBulkPinDialog} onBackdrop={() => undefined}>
      <div className="pin-modal bulk-pin">
        {s.needsCertRiskConfirm && <CertRiskNotice s={s} count={paths.length} ready={ready} onConfirm={riskConfirmed} onCancel={closeBulkPinDialog} />}
        {confirmPhase ? (
          <div className="bulk-confirm">
            <p>{paths.length} belgeyi imzalayacaksınız. Listeyi kontrol edin:</p>
            <ul className="bulk-confirm__list">
              {paths.map((path) => (
                <li key={path}>{baseName(path)}</li>
              ))}
            </ul>
            <p>Onaylıyor musunuz, hepsini imzalayacağız.</p>
            <div className="dialog__actions">
              <button type="button" className="button" onClick={() => setConfirming(false)}>
                Geri
              </button>
              <button type="button" className="button button--primary" onClick={() => cert && void startBulkRun(cert, false, false)}>
                Evet, hepsini imzala
              </button>
            </div>
          </div>
        ) : (
          <>
            <p>PIN yalnızca bir kez istenir ve tüm belgeler için kullanılır.</p>
            <label className="pin-modal__field">
              <span>PIN</span>
              <input
                ref={pinField}
                type="password"
                inputMode="numeric"
                autoComplete="off"
                aria-label="PIN"
                value={s.pin}
                disabled={s.signing}
                onChange={(e) => setBulkPin(e.target.value)}
              />
            </label>
            <PinKeypad read={() => bulkStore.get().pin} empty={s.pin === ""} disabled={s.signing} onChange={setBulkPin} wideClass="pin-modal__key--wide" />
            {s.signing && <RunStepList current={s.bulkStep} />}
            {!s.signing && s.abortedReason && (
              <p className="bulk-error" role="alert">
                {s.abortedReason}
              </p>
            )}
            <div className="dialog__actions">
              <button type="button" className="button" onClick={closeBulkPinDialog}>
                Vazgeç
              </button>
              <button type="button" className="button button--primary" disabled={!ready} onClick={() => setConfirming(true)}>
                {s.signing ? "İmzalanıyor…" : "İmzala"}
              </button>
            </div>
          </>
        )}
      </div>
    </BulkModal>
  );
}

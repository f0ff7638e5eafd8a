// The "PIN" section of the side panel: the token's state, the certificate
// choice, the way to sign in, the sign button and the PIN dialog.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { setupWizard } from "../nav/setupWizard";
import { sessionStore } from "../session/session";
import { openDocument } from "../viewer/openDocument";
import { useActiveWorkspace } from "../viewer/workspaceStore";
import { PinDialog } from "./PinDialog";
import { SignSuccessNotice } from "./SignSuccessNotice";
import { signTarget } from "./signBlocker";
import { clearPin, openPinDialog, signingStore, useSignBlocker } from "./signingStore";
import { formatCertDate, refreshToken, selectCertificate, tokenStateStore } from "./tokenState";

function RefreshButton({ small = false, disabled = false }: { small?: boolean; disabled?: boolean }) {
  return (
    <button
      type="button"
      className={small ? "button token-panel__refresh" : "button"}
      title={small ? "Kartı yeniden algıla (USB değiştirdiyseniz)" : undefined}
      disabled={disabled}
      onClick={() => void refreshToken()}
    >
      Yenile
    </button>
  );
}

// Opening the signed output or signing, with where the signature goes.
function SignActions() {
  const signing = useStore(signingStore);
  const ws = useActiveWorkspace();
  const blocker = useSignBlocker();
  if (ws.signedOutputPath !== null) {
    const output = ws.signedOutputPath;
    return (
      <button type="button" className="button button--primary" onClick={() => void openDocument(output)}>
        İmzalı Çıktıyı Aç
      </button>
    );
  }
  return (
    <>
      <button
        type="button"
        className="button button--primary"
        title={blocker ?? "Bu alana imzanız atılacak"}
        disabled={blocker !== null || signing.pinModalOpen}
        onClick={openPinDialog}
      >
        İmzala
      </button>
      {signTarget(ws) !== null && <p className="side-panel__note">Bu alana imzanız atılacak.</p>}
    </>
  );
}

export function TokenPanel() {
  const token = useStore(tokenStateStore);
  const session = useStore(sessionStore);
  const { signing, notice, pinModalOpen } = useStore(signingStore);
  useEffect(() => {
    void refreshToken();
    return clearPin;
  }, []);

  if (token.phase === "idle" || token.phase === "loading") {
    return <p className="side-panel__note">Token denetleniyor…</p>;
  }
  if (token.phase === "error") {
    return (
      <div className="token-panel">
        <p className="token-panel__notice token-panel__notice--err" role="alert">
          {token.error}
        </p>
        <RefreshButton />
      </div>
    );
  }
  const status = token.status;
  if (!status?.token_present || token.certs.length === 0) {
    return (
      <div className="token-panel">
        <p className="side-panel__note">
          {status?.middleware_found
            ? `Bir kart sürücüsü (${status.middleware ?? "PKCS#11"}) algılandı. USB e-imzanızı takın; zaten takılıysa çıkarıp yeniden takın.`
            : "Kartınıza uygun bir e-imza sürücüsü (PKCS#11) bulunamadı. İmzalamak için ESHS kart yazılımını kurmanız gerekir."}
        </p>
        <div className="token-panel__actions">
          <RefreshButton />
          {!status?.middleware_found && (
            <button type="button" className="button" onClick={setupWizard.show}>
              Kurulum Sihirbazı'nı aç
            </button>
          )}
        </div>
      </div>
    );
  }
  return (
    <div className="token-panel">
      {status.middleware && (
        <p className="token-panel__driver">
          <span>{status.middleware}</span>
          <RefreshButton small disabled={signing} />
        </p>
      )}
      <label className="token-panel__field">
        <span>Sertifika</span>
        <select
          aria-label="Sertifika"
          value={token.selectedThumbprint ?? ""}
          onChange={(e) => selectCertificate(e.target.value || null)}
        >
          {token.certs.map((c) => (
            <option key={c.thumbprint} value={c.thumbprint}>
              {`${c.subject_cn} · ${c.issuer_cn} · geçerlilik sonu ${formatCertDate(c.valid_to)}`}
            </option>
          ))}
        </select>
      </label>
      <SignSuccessNotice notice={notice} />
      {!session.logged_in && (
        <button type="button" className="button button--primary" onClick={() => nav.openDialog("login")}>
          İmzalamak için giriş yapın
        </button>
      )}
      <SignActions />
      {pinModalOpen && <PinDialog />}
    </div>
  );
}

// The modal dialog in which the PIN is typed, the native side's
// confirmations are given and the progress of the signature is shown.
import { createPortal } from "react-dom";
import { DialogFrame } from "../dialogs/DialogFrame";
import { PinKeypad } from "../lib/PinKeypad";
import { useStore } from "../lib/store";
import { useActiveWorkspace } from "../viewer/workspaceStore";
import { PinNotice } from "./PinNotice";
import { isGateDisabled, RevocationConfirmation } from "./RevocationConfirmation";
import { SignStepList } from "./SignStepList";
import { signTarget } from "./signBlocker";
import { signDocument } from "./signDocument";
import { levelOf } from "./signatureLevels";
import { closePinDialog, setPin, signingStore, type SigningState } from "./signingStore";
import { stepsForLevel } from "./signSteps";
import { tokenStateStore } from "./tokenState";

const kFinalTryText =
  "SON deneme hakkınız. Yanlış PIN kartınızı kilitler. PIN'inizi dikkatlice yeniden girip devam edin.";
const kAssumedFinalTryText =
  "Kartın deneme hakkı okunamadı (sürücü hatası) — gerçek durum bilinmiyor, olası son deneme gibi davranıyoruz. PIN'inizi dikkatlice yeniden girip devam edin.";

export function signButtonLabel(s: SigningState): string {
  if (s.signing) return "İmzalanıyor…";
  if (s.needsRevocationConfirm) {
    return isGateDisabled(s.revocationQuestion) ? "Kontrol yapmadan imzala" : "İptal durumunu doğrulamadan imzala";
  }
  return s.needsLockoutConfirm ? "Yine de dene" : "İmzala";
}

export function PinDialog() {
  const s = useStore(signingStore);
  const token = useStore(tokenStateStore);
  const level = levelOf(signTarget(useActiveWorkspace()));
  const cert = token.certs.find((c) => c.thumbprint === token.selectedThumbprint);
  const sign = () => void signDocument(s.needsLockoutConfirm, s.needsRevocationConfirm);

  const actions = (
    <>
      <button type="button" className="button" onClick={closePinDialog}>
        Vazgeç
      </button>
      <button type="button" className="button button--primary" disabled={s.pin === "" || s.signing} onClick={sign}>
        {signButtonLabel(s)}
      </button>
    </>
  );
  return createPortal(
    <DialogFrame title={cert?.subject_cn ?? "Sertifika"} label="PIN girişi" onDismiss={closePinDialog} onBackdrop={() => undefined} actions={actions}>
      <div className="pin-modal">
        {s.needsRevocationConfirm && <RevocationConfirmation question={s.revocationQuestion} level={level} />}
        {s.needsLockoutConfirm && (
          <p className="token-panel__notice token-panel__notice--final" role="alert">
            {s.lockoutConfirmed ? kFinalTryText : kAssumedFinalTryText}
          </p>
        )}
        <label className="pin-modal__field">
          <span>PIN</span>
          <input
            type="password"
            inputMode="numeric"
            autoComplete="off"
            value={s.pin}
            disabled={s.signing}
            onChange={(e) => setPin(e.target.value)}
          />
        </label>
        <PinKeypad read={() => signingStore.get().pin} empty={s.pin === ""} disabled={s.signing} onChange={setPin} />
        {(s.signing || s.revocationSkippedStep !== null) && (
          <SignStepList steps={stepsForLevel(level)} current={s.currentStep} skipped={s.revocationSkippedStep} />
        )}
        <PinNotice notice={s.notice} />
      </div>
    </DialogFrame>,
    document.body,
  );
}

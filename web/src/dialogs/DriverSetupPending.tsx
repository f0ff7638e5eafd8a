// The driver set-up wizard's place while its screens are not built: a
// closable frame naming it, so the store's visibility is honoured.
import { setupWizard } from "../nav/setupWizard";
import { DialogFrame } from "./DialogFrame";

export function DriverSetupPending() {
  return (
    <DialogFrame
      title="Sürücü Kurulumu"
      onDismiss={setupWizard.hide}
      actions={
        <button type="button" className="button button--primary" onClick={setupWizard.hide}>
          Kapat
        </button>
      }
    >
      {null}
    </DialogFrame>
  );
}

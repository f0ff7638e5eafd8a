// The warning before the token's last PIN try.
import { useStore } from "../lib/store";
import { tokenStateStore } from "../signing/tokenState";
import { startBulkRun } from "./bulkRun";
import { bulkStore, patchBulk } from "./bulkState";
import { BulkModal } from "./BulkModal";

export function FinalTryDialog() {
  const token = useStore(tokenStateStore);
  const cert = token.certs.find((c) => c.thumbprint === token.selectedThumbprint) ?? null;
  const cancel = () => patchBulk({ needsFinalTryConfirm: false, pin: "" });
  const proceed = () => {
    patchBulk({ needsFinalTryConfirm: false });
    if (cert && bulkStore.get().pin !== "") void startBulkRun(cert, true, false);
  };
  return (
    <BulkModal
      title="Son deneme uyarısı"
      onDismiss={cancel}
      actions={
        <>
          <button type="button" className="button" onClick={cancel}>
            Vazgeç
          </button>
          <button type="button" className="button bulk-danger" onClick={proceed}>
            Eminim, devam
          </button>
        </>
      }
    >
      <p>Token'ınızda tek deneme hakkı kaldı. Yanlış PIN token'ı kalıcı olarak kilitler. PIN'inizden eminseniz devam edin.</p>
    </BulkModal>
  );
}

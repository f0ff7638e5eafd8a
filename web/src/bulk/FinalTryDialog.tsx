// The warning before the token's last PIN try.
import { useStore } from "../lib/store";
import { tokenStateStore } from "../signing/tokenState";
import { startBulkRun } from "./bulkRun";
import { bulkStore, patchBulk } from "./bulkState";
import { BulkQuestion } from "./BulkModal";

export function FinalTryDialog() {
  const token = useStore(tokenStateStore);
  const cert = token.certs.find((c) => c.thumbprint === token.selectedThumbprint) ?? null;
  return (
    <BulkQuestion
      title="Son deneme uyarısı"
      text="Token'ınızda tek deneme hakkı kaldı. Yanlış PIN token'ı kalıcı olarak kilitler. PIN'inizden eminseniz devam edin."
      confirmLabel="Eminim, devam"
      danger
      onCancel={() => patchBulk({ needsFinalTryConfirm: false, pin: "" })}
      onConfirm={() => {
        patchBulk({ needsFinalTryConfirm: false });
        // Raised on entering the step, there is no PIN yet: nothing starts.
        if (cert && bulkStore.get().pin !== "") void startBulkRun(cert, true, false);
      }}
    />
  );
}

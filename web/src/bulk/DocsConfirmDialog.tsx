import { BulkModal } from "./BulkModal";

export function DocsConfirmDialog({ count, onConfirm, onCancel }: { count: number; onConfirm(): void; onCancel(): void }) {
  return (
    <BulkModal
      title="Belgeleri kontrol ettiniz mi?"
      onDismiss={onCancel}
      actions={
        <>
          <button type="button" className="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="button button--primary" onClick={onConfirm}>
            Evet, onaylıyorum
          </button>
        </>
      }
    >
      <p>{count} belge seçtiniz. Tüm dosyaları gördüğünüzü ve kontrol ettiğinizi onaylıyor musunuz?</p>
    </BulkModal>
  );
}

import { BulkQuestion } from "./BulkModal";

export function DocsConfirmDialog({ count, onConfirm, onCancel }: { count: number; onConfirm(): void; onCancel(): void }) {
  return (
    <BulkQuestion
      title="Belgeleri kontrol ettiniz mi?"
      text={`${count} belge seçtiniz. Tüm dosyaları gördüğünüzü ve kontrol ettiğinizi onaylıyor musunuz?`}
      confirmLabel="Evet, onaylıyorum"
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}

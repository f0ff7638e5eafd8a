// The detail of one folder entry, a non-modal panel below the table.
import { Glyph } from "./Glyph";
import { reportHasNoSignature, kNoSignatureText } from "./verificationTexts";
import { signaturesOf, textOf, type BulkVerifyEntry } from "./report";
import { ReportCards } from "./ReportCard";

export function entryName(entry: BulkVerifyEntry): string {
  return textOf(entry.file_name) ?? "";
}

export function FolderEntryDetail({ entry, onClose }: { entry: BulkVerifyEntry; onClose(): void }) {
  const name = entryName(entry);
  const report = entry.report ?? null;
  return (
    <section className="folder-detail" role="dialog" aria-modal="false" aria-label={`${name} doğrulama detayı`}>
      <div className="folder-detail__head">
        <p className="file-name-line" title={name}>
          {name}
        </p>
        <button type="button" className="folder-detail__close" aria-label="Kapat" onClick={onClose}>
          <Glyph name="cross" />
        </button>
      </div>
      {reportHasNoSignature(report) ? (
        <p role="status">{textOf(report?.note) ?? kNoSignatureText}</p>
      ) : (
        <ReportCards entries={signaturesOf(report)} />
      )}
    </section>
  );
}

// The result of a folder run: the counts, a table whose rows take the focus
// and open like buttons, and the detail of the row opened last.
import { useState, type KeyboardEvent } from "react";
import { FileNameLine } from "./FileNameLine";
import { FolderEntryDetail, entryName } from "./FolderEntryDetail";
import { countOf, textOf, verdictTone, type BulkVerifyEntry, type BulkVerifyResult } from "./report";
import { TonedBadge } from "./VerdictBadge";
import { folderCounts, folderSummaryText, verdictText } from "./verificationTexts";

function EntryBadge({ verdict }: { verdict: unknown }) {
  if (verdict === "YOK") return <TonedBadge tone="empty" text="İmza yok" />;
  const tone = verdictTone(verdict);
  const text = verdictText(verdict);
  return tone !== null && text !== null ? <TonedBadge tone={tone} text={text} /> : null;
}

function EntryRow({ entry, onOpen }: { entry: BulkVerifyEntry; onOpen(): void }) {
  const name = entryName(entry);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault(); // Space would scroll the table
    onOpen();
  };
  return (
    <tr className="folder-table__row" tabIndex={0} aria-label={`${name} — detayı aç`} onClick={onOpen} onKeyDown={onKeyDown}>
      <th scope="row" className="folder-table__name" title={name}>
        {name}
      </th>
      <td>
        <EntryBadge verdict={entry.verdict} />
      </td>
      <td className="folder-table__count">{countOf(entry.signature_count)}</td>
      <td className="folder-table__note" title={textOf(entry.note) ?? undefined}>
        {textOf(entry.note)}
      </td>
    </tr>
  );
}

export function FolderVerifyResult({ result }: { result: BulkVerifyResult }) {
  // The open detail belongs to one result: a later run's result starts without one.
  const [detail, setDetail] = useState<{ result: BulkVerifyResult; index: number } | null>(null);
  const opened = detail?.result === result ? detail.index : null;
  const entries = (result.entries ?? []).filter((e): e is BulkVerifyEntry => typeof e === "object" && e !== null);
  const dirName = textOf(result.dir_name);
  if (entries.length === 0) {
    return (
      <div className="verify-result">
        <FileNameLine name={dirName} />
        <p className="verify-result__status" role="status">
          Bu klasörde imzalı belge bulunamadı.
        </p>
      </div>
    );
  }
  const openedEntry = opened === null ? undefined : entries[opened];
  return (
    <div className="verify-result">
      <FileNameLine name={dirName} />
      <p className="verify-result__status" role="status">
        {folderSummaryText(folderCounts(entries))}
      </p>
      <div className="folder-table" role="group" aria-label="Toplu doğrulama sonuç tablosu" tabIndex={0}>
        <table aria-label="Toplu doğrulama sonuçları">
          <thead>
            <tr>
              <th scope="col">Dosya</th>
              <th scope="col">Sonuç</th>
              <th scope="col">İmza</th>
              <th scope="col">Not</th>
            </tr>
          </thead>
          <tbody>
            {entries.map((entry, i) => (
              <EntryRow key={i} entry={entry} onOpen={() => setDetail({ result, index: i })} />
            ))}
          </tbody>
        </table>
      </div>
      {openedEntry && <FolderEntryDetail key={opened} entry={openedEntry} onClose={() => setDetail(null)} />}
    </div>
  );
}

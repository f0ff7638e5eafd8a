// The result of a folder run: the counts, the table whose rows open like
// buttons, and the detail of the row opened last.
import { useState } from "react";
import { FileNameLine } from "./FileNameLine";
import { FolderEntryDetail } from "./FolderEntryDetail";
import { FolderTable } from "./FolderTable";
import { textOf, type BulkVerifyEntry, type BulkVerifyResult } from "./report";
import { folderCounts, folderSummaryText } from "./verificationTexts";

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
      <FolderTable entries={entries} onOpen={(index) => setDetail({ result, index })} />
      {openedEntry && <FolderEntryDetail key={opened} entry={openedEntry} onClose={() => setDetail(null)} />}
    </div>
  );
}

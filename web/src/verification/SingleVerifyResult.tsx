// The result of one verified file: the document itself when the viewer shows
// it, else one card per signature.
import type { ReactNode } from "react";
import { useActiveWorkspace } from "../viewer/workspaceStore";
import { FileNameLine } from "./FileNameLine";
import { countOf, signaturesOf, textOf, type VerifyDto } from "./report";
import { ReportCards } from "./ReportCard";
import { kNoSignatureText } from "./verificationTexts";

export function SingleVerifyResult({ result, canvas }: { result: VerifyDto; canvas: ReactNode }) {
  const { pdf } = useActiveWorkspace();
  const open = pdf?.path === result.path;
  const count = countOf(result.report.signature_count);
  const name = textOf(result.file_name) ?? result.path;
  let status: string;
  if (count === 0) status = textOf(result.report.note) ?? kNoSignatureText;
  else if (open) status = `${count} imza bulundu. Ayrıntılar sağdaki İmza Paneli'nde; belgedeki imza damgasına tıklayarak da açabilirsiniz.`;
  else status = `${count} imza bulundu`;
  return (
    <div className="verify-result">
      <FileNameLine name={name} title={result.path} />
      <p className="verify-result__status" role="status">
        {status}
      </p>
      {open ? <div className="verify-result__canvas">{canvas}</div> : count > 0 && <ReportCards entries={signaturesOf(result.report)} />}
    </div>
  );
}

// The signatures of the last verification, by the store's status.
import { useStore } from "../lib/store";
import { FileNameLine } from "./FileNameLine";
import { textOf } from "./report";
import { SignatureNodeItem } from "./SignatureNodeItem";
import { VerdictBadge } from "./VerdictBadge";
import { verificationStore } from "./verificationStore";
import {
  buildSignatureNodes,
  kNoSignatureText,
  overallVerdict,
  reportHasNoSignature,
  signatureCountSummary,
  verdictText,
} from "./verificationTexts";

const kIdleText = "Bir belge açtığınızda ya da Belge Doğrula ile incelediğinizde imzaları burada görürsünüz.";
const kClosingText =
  "İmzalar bu bilgisayarda çevrimdışı incelendi; belge hiçbir yere gönderilmedi. Sonuçlar belgenin kendi içeriğine dayanır; bir uyuşmazlıkta ispat değeri ilgili hukuki çerçeveye göre değerlendirilir.";

export function SignaturesPanel() {
  const { status, fileName, report, error } = useStore(verificationStore);
  if (status === "idle") return <p className="sig-panel__muted">{kIdleText}</p>;
  if (status === "loading") {
    return (
      <p className="sig-panel__muted" role="status">
        {fileName === null ? "Belge inceleniyor…" : `${fileName} inceleniyor…`}
      </p>
    );
  }
  if (status === "error") return <p className="sig-panel__error">{error || "Belge incelenemedi."}</p>;
  if (report === null) return null;
  if (reportHasNoSignature(report)) {
    return (
      <div className="sig-panel">
        <FileNameLine name={fileName} />
        <p className="sig-panel__muted">{textOf(report.note) ?? kNoSignatureText}</p>
      </div>
    );
  }
  const overall = overallVerdict(report);
  return (
    <div className="sig-panel">
      <FileNameLine name={fileName} />
      <div className="sig-panel__summary">
        <span>{signatureCountSummary(report)}</span>
        {overall !== null && (
          <VerdictBadge verdict={overall} prefix="İmzalar: " status label={`İmza doğrulama sonucu: ${verdictText(overall)}`} />
        )}
      </div>
      <ol className="sig-panel__nodes">
        {buildSignatureNodes(report).map((node) => (
          <SignatureNodeItem key={node.index} node={node} />
        ))}
      </ol>
      <p className="sig-panel__closing">{kClosingText}</p>
    </div>
  );
}

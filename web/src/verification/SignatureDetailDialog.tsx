// The modal window with the details of one signature, or of all of them when
// a clicked field could not be matched to one. It lives beside the dialog
// slot and is shown whenever the store names a detail target.
import { useEffect, useRef } from "react";
import { DialogFrame } from "../dialogs/DialogFrame";
import { useStore } from "../lib/store";
import { FileNameLine } from "./FileNameLine";
import { verdictTone } from "./report";
import { CheckList, InfoRows, NoteList } from "./SignatureFacts";
import { VerdictBadge } from "./VerdictBadge";
import { closeSignatureDetail, verificationStore, type DetailTarget } from "./verificationStore";
import { buildSignatureNodes, type SignatureNode } from "./verificationTexts";

const kAllNote =
  "Tıkladığınız imza alanının belgedeki hangi imzaya karşılık geldiği kesin olarak belirlenemedi; belgedeki tüm imzalar aşağıda listelenmiştir.";
const kClosingText =
  "Sonuçlar belgenin kendi içeriğine dayanır ve teknik (kriptografik) doğruluğu gösterir. Bir uyuşmazlıkta ispat değeri ilgili hukuki çerçeveye göre değerlendirilir.";

function SignatureBlock({ node }: { node: SignatureNode }) {
  return (
    <section className={`sig-block sig-tone--${verdictTone(node.verdict) ?? "none"}`} aria-label={node.title}>
      <div className="sig-block__head">
        <strong className="sig-block__title">{node.title}</strong>
        <VerdictBadge verdict={node.verdict} />
      </div>
      {node.chip !== null && <p className="sig-block__chip">{node.chip}</p>}
      <InfoRows rows={node.rows} />
      <CheckList checks={node.checks} />
      <NoteList notes={node.notes} />
    </section>
  );
}

function groups(nodes: SignatureNode[], target: DetailTarget) {
  if (target === "all") {
    return { primary: nodes.filter((n) => n.kind === "signature"), others: nodes.filter((n) => n.kind !== "signature") };
  }
  return { primary: nodes.filter((n) => n.index === target), others: nodes.filter((n) => n.index !== target) };
}

interface WindowProps {
  fileName: string | null;
  target: DetailTarget;
  primary: SignatureNode[];
  others: SignatureNode[];
}

function DetailWindow({ fileName, target, primary, others }: WindowProps) {
  const close = useRef<HTMLButtonElement>(null);
  // The focus trap gives the focus to the first control, which may be the
  // disclosure; the window's own action takes it.
  useEffect(() => close.current?.focus(), []);
  const title = target === "all" ? "Belgedeki imzalar" : "İmza Ayrıntıları";
  return (
    <DialogFrame
      title={title}
      onDismiss={closeSignatureDetail}
      actions={
        <button ref={close} type="button" className="button button--primary" onClick={closeSignatureDetail}>
          Kapat
        </button>
      }
    >
      <div className="sig-detail">
        <FileNameLine name={fileName} />
        {target === "all" && <p className="sig-detail__note">{kAllNote}</p>}
        {primary.map((node) => (
          <SignatureBlock key={node.index} node={node} />
        ))}
        {others.length > 0 && (
          <details className="sig-detail__others">
            <summary tabIndex={0}>{`Belgedeki diğer kayıtlar (${others.length}) — zaman damgası, mühür ve diğer imzalar`}</summary>
            {others.map((node) => (
              <SignatureBlock key={node.index} node={node} />
            ))}
          </details>
        )}
        <p className="sig-detail__closing">{kClosingText}</p>
      </div>
    </DialogFrame>
  );
}

export function SignatureDetailDialog() {
  const { detail, report, fileName } = useStore(verificationStore);
  if (detail === null) return null;
  const nodes = buildSignatureNodes(report);
  if (nodes.length === 0) return null;
  const { primary, others } = groups(nodes, detail);
  if ((typeof detail === "number" && primary.length === 0) || primary.length + others.length === 0) return null;
  return <DetailWindow key={String(detail)} fileName={fileName} target={detail} primary={primary} others={others} />;
}

// One signature of the panel as a collapsible item: its header is a button
// announcing whether the item is open.
import { useId, useState } from "react";
import { Glyph } from "./Glyph";
import { verdictTone } from "./report";
import { CheckList, InfoRows, NoteList } from "./SignatureFacts";
import { VerdictBadge } from "./VerdictBadge";
import { showSignatureDetail } from "./verificationStore";
import type { SignatureNode } from "./verificationTexts";

export function SignatureNodeItem({ node }: { node: SignatureNode }) {
  const [open, setOpen] = useState(node.index === 0);
  const bodyId = useId();
  const meta = [node.chip, node.timeLabel].filter((part) => part !== null).join(" · ");
  return (
    <li className={`sig-node sig-tone--${verdictTone(node.verdict) ?? "none"}`}>
      <button
        type="button"
        className="sig-node__header"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={() => setOpen((o) => !o)}
      >
        <Glyph name={node.kind === "timestamp" ? "clock" : "pen"} className="sig-node__icon" />
        <span className="sig-node__heading">
          <span className="sig-node__title" title={node.title}>
            {node.title}
          </span>
          {meta !== "" && <span className="sig-node__meta">{meta}</span>}
        </span>
        <VerdictBadge verdict={node.verdict} />
        <Glyph name={open ? "caretUp" : "caretDown"} className="sig-node__caret" />
      </button>
      {open && (
        <div id={bodyId} className="sig-node__body">
          <InfoRows rows={node.rows} />
          <CheckList checks={node.checks} />
          <NoteList notes={node.notes} />
          <button type="button" className="button button--small" onClick={() => showSignatureDetail(node.index)}>
            Ayrıntı penceresi
          </button>
        </div>
      )}
    </li>
  );
}

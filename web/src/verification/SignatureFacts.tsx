// The parts a signature's node, block and card share: its rows, its two
// check lines and its notes. Every value is report text shown as text.
import { Glyph } from "./Glyph";
import type { CheckLine, InfoRow } from "./verificationTexts";

export function InfoRows({ rows }: { rows: InfoRow[] }) {
  return (
    <dl className="sig-rows">
      {rows.map((row) => (
        <div key={row.label} className="sig-rows__row">
          <dt className="sig-rows__label">{row.label}</dt>
          <dd className={`sig-rows__value${row.mono ? " sig-rows__value--mono" : ""}`}>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}

const kMarks = { ok: "check", warn: "cross", neutral: "info" } as const;

export function CheckList({ checks }: { checks: CheckLine[] }) {
  return (
    <ul className="sig-checks">
      {checks.map((check) => (
        <li key={check.text} className={`sig-checks__line sig-checks__line--${check.tone}`}>
          <Glyph name={kMarks[check.tone]} className="sig-checks__mark" />
          <span>{check.text}</span>
        </li>
      ))}
    </ul>
  );
}

export function NoteList({ notes }: { notes: string[] }) {
  if (notes.length === 0) return null;
  return (
    <ul className="sig-notes">
      {notes.map((note, i) => (
        <li key={i}>{note}</li>
      ))}
    </ul>
  );
}

// A verdict as a pill in its tone's colours. An unknown verdict has no badge.
import { verdictTone, type Tone } from "./report";
import { verdictText } from "./verificationTexts";

interface Props {
  verdict: unknown;
  prefix?: string;
  status?: boolean; // announced as a status
  label?: string;
}

export function TonedBadge({ tone, text, status, label }: { tone: Tone; text: string; status?: boolean; label?: string }) {
  return (
    <span className={`verdict-badge verdict-badge--${tone}`} role={status ? "status" : undefined} aria-label={label}>
      {text}
    </span>
  );
}

export function VerdictBadge({ verdict, prefix = "", status, label }: Props) {
  const tone = verdictTone(verdict);
  const text = verdictText(verdict);
  if (tone === null || text === null) return null;
  return <TonedBadge tone={tone} text={prefix + text} status={status} label={label} />;
}

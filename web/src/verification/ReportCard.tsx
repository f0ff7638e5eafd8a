// One signature of a report as a card, for files the viewer cannot show and
// for the entries of a folder run.
import { Glyph } from "./Glyph";
import { verdictTone, type SignatureReport } from "./report";
import { CheckList, InfoRows } from "./SignatureFacts";
import { VerdictBadge } from "./VerdictBadge";
import { buildReportCard, kDocTimestampLabel } from "./verificationTexts";

const kUnevaluatedNotice =
  "Bu imzanın kriptografisi bu sürümde doğrulanmadı; imzalayan bilgisi yalnızca sertifikadan okundu, imzanın gerçekten geçerli olduğu doğrulanmadı.";

export function ReportCard({ entry, index }: { entry: SignatureReport; index: number }) {
  const card = buildReportCard(entry, index);
  return (
    <section className={`report-card sig-tone--${verdictTone(card.verdict) ?? "none"}`} aria-label={card.label}>
      <div className="report-card__head">
        <span className="report-card__signer">
          {card.timestamp && <span className="report-card__kind">{kDocTimestampLabel}</span>}
          <strong className="report-card__name" title={card.title}>
            {card.title}
          </strong>
        </span>
        <VerdictBadge verdict={card.verdict} status />
      </div>
      {card.unevaluated && <p className="report-card__notice">{kUnevaluatedNotice}</p>}
      <InfoRows rows={card.rows} />
      <CheckList checks={card.checks} />
      {card.note !== null && <p className="report-card__note">{card.note}</p>}
      {card.caveat !== null && (
        <p className="report-card__caveat">
          <Glyph name="circledInfo" /> {card.caveat}
        </p>
      )}
    </section>
  );
}

export function ReportCards({ entries }: { entries: SignatureReport[] }) {
  return (
    <div className="report-cards">
      {entries.map((entry, i) => (
        <ReportCard key={i} entry={entry} index={i} />
      ))}
    </div>
  );
}

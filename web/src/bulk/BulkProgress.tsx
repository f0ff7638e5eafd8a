// How far the run is, with the time it still needs.
import { estimateText, remainingEstimateMs } from "./bulkRun";
import type { BulkState } from "./bulkState";

export function BulkProgress({ s }: { s: BulkState }) {
  const total = s.progress?.total ?? 0;
  const done = s.results.length;
  const percent = total === 0 ? 0 : Math.round((done / total) * 100);
  const remaining = total - done;
  return (
    <div className="bulk-progress">
      <p className="bulk-progress__head">
        {`${done}/${total} belge`}
        {s.signing && remaining > 0 && ` · Kalan süre: ${estimateText(remainingEstimateMs(s.recentTookMs, remaining))}`}
      </p>
      <div className="bulk-progress__bar" role="progressbar" aria-label="İlerleme" aria-valuemin={0} aria-valuemax={total} aria-valuenow={done}>
        <div className="bulk-progress__fill" style={{ width: `${percent}%` }} />
      </div>
      {s.signing && <p className="bulk-note">{`İşleniyor: ${s.progress?.name || "…"}`}</p>}
    </div>
  );
}

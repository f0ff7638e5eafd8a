// The failed and skipped files of a run.
import type { ResultRow } from "./bulkState";
import { VirtualList } from "./VirtualList";

export function BulkFailureTable({ rows, height = 240 }: { rows: ResultRow[]; height?: number }) {
  if (rows.length === 0) return null;
  return (
    <div className="bulk-failures">
      <div className="bulk-failures__head" aria-hidden="true">
        <span>Belge</span>
        <span>Durum</span>
        <span>Sebep</span>
      </div>
      <VirtualList
        items={rows}
        rowHeight={36}
        height={height}
        label="Başarısız ve atlanan belgeler"
        rowKey={(row) => `${row.index}-${row.name}`}
        renderRow={(row) => {
          const reason = row.status === "ok" ? "" : row.reason;
          const code = row.status === "failed" && row.code ? ` (${row.code})` : "";
          return (
            <div className="bulk-failures__row">
              <span title={row.name}>{row.name}</span>
              <span>{`${row.status === "skipped" ? "Atlandı" : "Başarısız"}${code}`}</span>
              <span title={reason}>{reason}</span>
            </div>
          );
        }}
      />
    </div>
  );
}

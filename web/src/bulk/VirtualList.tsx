// A list that draws only the rows near its visible part.
import { useState, type ReactNode } from "react";
import { virtualWindow } from "./virtualWindow";

interface Props<T> {
  items: readonly T[];
  rowHeight: number;
  height: number;
  overscan?: number;
  label: string;
  rowKey(item: T, index: number): string;
  renderRow(item: T, index: number): ReactNode;
}

export function VirtualList<T>({ items, rowHeight, height, overscan, label, rowKey, renderRow }: Props<T>) {
  const [scrollTop, setScrollTop] = useState(0);
  const w = virtualWindow(items.length, rowHeight, height, scrollTop, overscan);
  return (
    <div className="virtual-list" role="list" aria-label={label} style={{ height, overflowY: "auto" }} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
      <div style={{ height: w.before }} aria-hidden="true" />
      {items.slice(w.first, w.last).map((item, i) => (
        <div key={rowKey(item, w.first + i)} role="listitem" className="virtual-list__row" style={{ height: rowHeight }}>
          {renderRow(item, w.first + i)}
        </div>
      ))}
      <div style={{ height: w.after }} aria-hidden="true" />
    </div>
  );
}

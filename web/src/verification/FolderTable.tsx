// The folder run's table. A folder may hold thousands of files, so only the
// rows in view (and the focused one) are drawn, between two spacers that keep
// the scroll height; the table still announces its whole row count.
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { entryName } from "./FolderEntryDetail";
import { countOf, textOf, verdictTone, type BulkVerifyEntry } from "./report";
import { rowWindow } from "./rowWindow";
import { TonedBadge } from "./VerdictBadge";
import { verdictText } from "./verificationTexts";

const kMargin = 15;

function EntryBadge({ verdict }: { verdict: unknown }) {
  if (verdict === "YOK") return <TonedBadge tone="empty" text="İmza yok" />;
  const tone = verdictTone(verdict);
  const text = verdictText(verdict);
  return tone !== null && text !== null ? <TonedBadge tone={tone} text={text} /> : null;
}

interface RowProps {
  entry: BulkVerifyEntry;
  index: number;
  onOpen(): void;
  onFocus(): void;
}

function EntryRow({ entry, index, onOpen, onFocus }: RowProps) {
  const name = entryName(entry);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    e.preventDefault(); // Space would scroll the table
    onOpen();
  };
  return (
    <tr
      className="folder-table__row"
      tabIndex={0}
      aria-rowindex={index + 2}
      aria-label={`${name} — detayı aç`}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      onFocus={onFocus}
    >
      <th scope="row" className="folder-table__name" title={name}>
        {name}
      </th>
      <td>
        <EntryBadge verdict={entry.verdict} />
      </td>
      <td className="folder-table__count">{countOf(entry.signature_count)}</td>
      <td className="folder-table__note" title={textOf(entry.note) ?? undefined}>
        {textOf(entry.note)}
      </td>
    </tr>
  );
}

function Spacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return (
    <tr className="folder-table__spacer" aria-hidden="true" style={{ height }}>
      <td colSpan={4} />
    </tr>
  );
}

export function FolderTable({ entries, onOpen }: { entries: BulkVerifyEntry[]; onOpen(index: number): void }) {
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ scrollTop: 0, height: 0 });
  const [rowHeight, setRowHeight] = useState(30);
  const [focused, setFocused] = useState<number | null>(null);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setView((v) => (v.scrollTop === el.scrollTop && v.height === el.clientHeight ? v : { scrollTop: el.scrollTop, height: el.clientHeight }));
    measure();
    el.addEventListener("scroll", measure, { passive: true });
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => {
      el.removeEventListener("scroll", measure);
      observer.disconnect();
    };
  }, []);

  // The spacers stand for rows of the height the drawn ones really have.
  useLayoutEffect(() => {
    const row = box.current?.querySelector<HTMLElement>(".folder-table__row");
    const height = row?.getBoundingClientRect().height ?? 0;
    if (height > 0 && Math.abs(height - rowHeight) > 0.25) setRowHeight(height);
  });

  const { start, end } = rowWindow(view, rowHeight, entries.length, kMargin, focused);
  return (
    <div ref={box} className="folder-table" role="group" aria-label="Toplu doğrulama sonuç tablosu" tabIndex={0}>
      <table aria-label="Toplu doğrulama sonuçları" aria-rowcount={entries.length + 1}>
        <thead>
          <tr aria-rowindex={1}>
            <th scope="col">Dosya</th>
            <th scope="col">Sonuç</th>
            <th scope="col">İmza</th>
            <th scope="col">Not</th>
          </tr>
        </thead>
        <tbody onBlur={() => setFocused(null)}>
          <Spacer height={start * rowHeight} />
          {entries.slice(start, end).map((entry, i) => (
            <EntryRow
              key={start + i}
              entry={entry}
              index={start + i}
              onOpen={() => onOpen(start + i)}
              onFocus={() => setFocused(start + i)}
            />
          ))}
          <Spacer height={(entries.length - end) * rowHeight} />
        </tbody>
      </table>
    </div>
  );
}

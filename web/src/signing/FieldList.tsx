// The side panel's list of the drawn signature fields, for choosing and
// removing them. Only the rows in and around the viewport are built, so a
// document with many fields stays quick.
import { useState, type KeyboardEvent } from "react";
import { useActiveWorkspace, workspaces, type SignatureField } from "../viewer/workspaceStore";

const kStateLabels: Record<SignatureField["state"], string> = {
  empty: "Boş",
  locked: "Kilitli",
  signed: "İmzalı ✓",
  form: "Form",
};

interface Props {
  rowHeight?: number;
  viewportHeight?: number;
  overscan?: number;
}

// The rows to build for a scroll position: [first, end).
function visibleRows(count: number, scrollTop: number, rowHeight: number, viewportHeight: number, overscan: number) {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const end = Math.min(count, first + Math.ceil(viewportHeight / rowHeight) + 2 * overscan);
  return { first, end };
}

function FieldRow({ field, index, selected, top, height }: { field: SignatureField; index: number; selected: boolean; top: number; height: number }) {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      workspaces.removeField(field.id);
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      workspaces.selectField(field.id);
    }
  };
  return (
    <div
      role="option"
      className={`field-row field-row--${field.state}${selected ? " field-row--selected" : ""}`}
      data-field-id={field.id}
      aria-selected={selected}
      tabIndex={0}
      style={{ top, height }}
      onClick={() => workspaces.selectField(field.id)}
      onKeyDown={onKeyDown}
    >
      <span className="field-row__text">{`${field.label ?? `Alan ${index + 1}`} · ${kStateLabels[field.state]}`}</span>
      <button
        type="button"
        className="field-row__remove"
        aria-label="Alanı sil"
        onClick={(e) => {
          e.stopPropagation();
          workspaces.removeField(field.id);
        }}
      >
        ✕
      </button>
    </div>
  );
}

export function FieldList({ rowHeight = 26, viewportHeight = 320, overscan = 4 }: Props) {
  const { fields, selectedId } = useActiveWorkspace();
  const [scrollTop, setScrollTop] = useState(0);
  if (fields.length === 0) {
    return (
      <div className="field-list" role="listbox" aria-label="İmza alanları listesi">
        <div className="field-list__placeholder" role="option" aria-selected={false}>
          Henüz alan yok
        </div>
      </div>
    );
  }
  const { first, end } = visibleRows(fields.length, scrollTop, rowHeight, viewportHeight, overscan);
  return (
    <div
      className="field-list__viewport"
      style={{ height: Math.min(fields.length * rowHeight, viewportHeight) }}
      onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
    >
      <div className="field-list" role="listbox" aria-label="İmza alanları listesi" style={{ height: fields.length * rowHeight }}>
        {fields.slice(first, end).map((field, i) => (
          <FieldRow
            key={field.id}
            field={field}
            index={first + i}
            selected={field.id === selectedId}
            top={(first + i) * rowHeight}
            height={rowHeight}
          />
        ))}
      </div>
    </div>
  );
}

// One row of the document list: a folder that holds documents, or a document.
import type { KeyboardEvent } from "react";
import type { ScannedDoc } from "./bulkState";
import { formatAddedAt, formatDocSize } from "./docGroups";
import { removeDoc, setDocTicked } from "./bulkWizard";

interface FolderProps {
  folder: string;
  label: string;
  depth: number;
  count: number;
  collapsed: boolean;
  onToggle(folder: string): void;
}

export function FolderRow({ folder, label, depth, count, collapsed, onToggle }: FolderProps) {
  return (
    <button
      type="button"
      className="bulk-folder"
      style={{ paddingLeft: 8 + depth * 16 }}
      title={folder}
      aria-expanded={!collapsed}
      onClick={() => onToggle(folder)}
    >
      <span className="bulk-folder__mark" aria-hidden="true">
        {collapsed ? "▸" : "▾"}
      </span>
      <span className="bulk-folder__label">{label}</span>
      <span className="bulk-folder__count">{count} belge</span>
    </button>
  );
}

interface DocProps {
  doc: ScannedDoc;
  depth: number;
  ticked: boolean;
  addedAt: number | undefined;
  onPreview(doc: ScannedDoc): void;
}

function detailLine(doc: ScannedDoc, ticked: boolean, addedAt: number | undefined): string {
  const title = doc.title?.trim() ?? "";
  const parts: string[] = [];
  if (title !== "" && title !== doc.name) parts.push(`Konu: ${title}`);
  if (ticked && addedAt !== undefined) parts.push(`Eklenme: ${formatAddedAt(addedAt)}`);
  return parts.join(" · ");
}

// A tick box also answers Enter, as the rows' buttons do.
function tickOnEnter(e: KeyboardEvent<HTMLInputElement>) {
  if (e.key !== "Enter") return;
  e.preventDefault();
  e.currentTarget.click();
}

export function DocRow({ doc, depth, ticked, addedAt, onPreview }: DocProps) {
  const detail = detailLine(doc, ticked, addedAt);
  const size = `${doc.page_count !== null ? `${doc.page_count} sayfa · ` : ""}${formatDocSize(doc.size_bytes)}`;
  return (
    <div className="bulk-doc" style={{ paddingLeft: depth * 16 }} title={doc.path}>
      <input
        type="checkbox"
        className="bulk-doc__tick"
        aria-label={doc.name}
        checked={ticked && doc.readable}
        disabled={!doc.readable}
        onChange={(e) => setDocTicked(doc.path, e.target.checked)}
        onKeyDown={tickOnEnter}
      />
      <div className="bulk-doc__text">
        <span className="bulk-doc__name">{doc.name}</span>
        {detail !== "" && <span className="bulk-doc__detail">{detail}</span>}
      </div>
      <span className="bulk-doc__size">{size}</span>
      {doc.readable ? (
        <button type="button" className="button bulk-doc__view" title="Belgeyi görüntüle" onClick={() => onPreview(doc)}>
          Görüntüle
        </button>
      ) : (
        <span className="bulk-doc__badge">{doc.encrypted ? "Şifreli, imzalanamaz" : "Okunamıyor"}</span>
      )}
      <button type="button" className="button bulk-doc__remove" title="Listeden çıkar" aria-label={`${doc.name} belgesini listeden çıkar`} onClick={() => removeDoc(doc.path)}>
        Kaldır
      </button>
    </div>
  );
}

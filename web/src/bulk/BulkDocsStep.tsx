// Step 1: the documents, where their signed copies go and what to do with an
// existing output of the same name.
import { useMemo, useState } from "react";
import { useStore } from "../lib/store";
import { bulkStore, selectedDocPaths, type OverwritePolicy, type ScannedDoc } from "./bulkState";
import { pickAndScan, setMirrorFolderName, setOutputPlacement, setOverwrite } from "./bulkWizard";
import { BulkDocPreview } from "./BulkDocPreview";
import { groupDocsByFolder, type DocListRow } from "./docGroups";
import { DocRow, FolderRow } from "./DocListRows";
import { defaultMirrorFolderName, kOverwriteOptions, kPlacementOptions, placementExplanation } from "./outputPlacement";
import { VirtualList } from "./VirtualList";

const kRowHeight = 52;
const kListHeight = 280;

const rowKey = (row: DocListRow) => (row.kind === "folder" ? `f:${row.folder}` : `d:${row.doc.path}`);

export function BulkDocsStep() {
  const s = useStore(bulkStore);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [previewed, setPreviewed] = useState<ScannedDoc | null>(null);
  const rows = useMemo(() => groupDocsByFolder(s.docs, collapsed), [s.docs, collapsed]);
  const chosen = selectedDocPaths(s).length;
  const toggleFolder = (folder: string) =>
    setCollapsed((old) => {
      const next = new Set(old);
      if (!next.delete(folder)) next.add(folder);
      return next;
    });

  return (
    <div className="bulk-step bulk-docs">
      <div className="bulk-docs__pick">
        <button type="button" className="button" disabled={s.scanning} onClick={() => void pickAndScan(true)}>
          Klasör Seç
        </button>
        <button type="button" className="button" disabled={s.scanning} onClick={() => void pickAndScan(false)}>
          Dosya Seç
        </button>
      </div>
      {s.scanning && <p className="bulk-note">Taranıyor…</p>}
      {s.scanError && (
        <p className="bulk-error" role="alert">
          {s.scanError}
        </p>
      )}
      <p className="bulk-docs__count">{s.docs.length > 0 ? `${s.docs.length} belge bulundu, ${chosen} tanesi seçili.` : "Henüz belge seçilmedi."}</p>
      {s.docs.length > 0 && (
        <VirtualList
          items={rows}
          rowHeight={kRowHeight}
          height={Math.min(kListHeight, rows.length * kRowHeight)}
          label="Bulunan belgeler"
          rowKey={rowKey}
          renderRow={(row) =>
            row.kind === "folder" ? (
              <FolderRow {...row} onToggle={toggleFolder} />
            ) : (
              <DocRow doc={row.doc} depth={row.depth} ticked={s.selected[row.doc.path] === true} addedAt={s.addedAt[row.doc.path]} onPreview={setPreviewed} />
            )
          }
        />
      )}
      <fieldset className="bulk-fieldset">
        <legend>İmzalı Dosya Konumu</legend>
        {kPlacementOptions.map((o) => (
          <label key={o.value} className="bulk-radio">
            <input type="radio" name="bulk-placement" checked={s.outputPlacement === o.value} onChange={() => setOutputPlacement(o.value)} />
            {o.label}
          </label>
        ))}
        <p className="bulk-note">{placementExplanation(s.outputPlacement, s.mirrorFolderName)}</p>
        {s.outputPlacement === "mirrored_root" && (
          <label className="bulk-field">
            <span>Klasör adı</span>
            <input
              type="text"
              aria-label="Yeni klasörün adı"
              value={s.mirrorFolderName}
              placeholder={defaultMirrorFolderName(s.docs, new Date())}
              onChange={(e) => setMirrorFolderName(e.target.value)}
            />
          </label>
        )}
      </fieldset>
      <fieldset className="bulk-fieldset">
        <legend>Aynı adlı çıktı varsa</legend>
        {kOverwriteOptions.map((o) => (
          <label key={o.value} className="bulk-radio">
            <input type="radio" name="bulk-overwrite" checked={s.overwrite === o.value} onChange={() => setOverwrite(o.value as OverwritePolicy)} />
            {o.label}
          </label>
        ))}
        {s.overwrite === "overwrite" && <p className="bulk-warning">Uyarı: Aynı adlı imzalı çıktılar üzerine yazılır.</p>}
      </fieldset>
      {previewed && <BulkDocPreview path={previewed.path} title={previewed.title?.trim() || previewed.name} onClose={() => setPreviewed(null)} />}
    </div>
  );
}

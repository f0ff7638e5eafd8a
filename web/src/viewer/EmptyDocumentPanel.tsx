// What the canvas shows while the active workspace has no PDF.
import { useStore } from "../lib/store";
import { baseName, splitPath } from "../lib/fileName";
import { nav } from "../nav/navigation";
import { openDocument } from "./openDocument";
import { openingsStore } from "./openings";
import { recentFiles, recentFilesStore } from "./recentFiles";
import { activeWorkspace, useActiveWorkspace } from "./workspaceStore";

export type CanvasMode = "sign" | "template" | "view";

const kTemplateHint =
  "Şablon oluşturmak için bir PDF açın; sayfaya imza alanı çizip kaydedin. Belge şablon editöründe açılır.";
const kHint =
  "Belge açmak için Dosya ▸ Aç veya yukarıdaki düğme. İmzalı bir belgeyi çevrimdışı incelemek için Belge Doğrula.";

export function EmptyDocumentPanel({ mode }: { mode: CanvasMode }) {
  const ws = useActiveWorkspace();
  const recent = useStore(recentFilesStore);
  const running = useStore(openingsStore);
  const newTab = mode === "sign";

  const openRecent = async (path: string) => {
    const outcome = await openDocument(path, { newTab });
    if (outcome === "error" && activeWorkspace().openError?.includes("bulunamadı")) recentFiles.remove(path);
  };

  return (
    <div className="empty-doc">
      <div className="empty-doc__actions">
        <button
          type="button"
          className="button button--primary"
          disabled={running.length > 0}
          onClick={() => void openDocument(undefined, { newTab })}
        >
          {mode === "template" ? "Şablon için Belge Aç…" : "Belge Aç…"}
        </button>
        {mode === "sign" && (
          <button type="button" className="button" onClick={nav.openVerify}>
            Belge Doğrula…
          </button>
        )}
      </div>
      {running.map((asked) => (
        <p key={asked ?? ""} className="empty-doc__opening" role="status">
          <span>Belge açılıyor…</span>
          {asked !== null && <span className="empty-doc__opening-name">{baseName(asked)}</span>}
        </p>
      ))}
      <p className="empty-doc__hint">{mode === "template" ? kTemplateHint : kHint}</p>
      {ws.openError && (
        <p className="empty-doc__error" role="status">
          {ws.openError}
        </p>
      )}
      {recent.length > 0 && (
        <section className="empty-doc__recent" aria-label="Son kullanılan belgeler">
          <h2 className="empty-doc__heading">Son Kullanılanlar</h2>
          {recent.map((path) => {
            const { base, folder } = splitPath(path);
            return (
              <button key={path} type="button" className="recent-file" title={path} onClick={() => void openRecent(path)}>
                <span className="recent-file__name">{base}</span>
                <span className="recent-file__folder">{folder}</span>
              </button>
            );
          })}
        </section>
      )}
    </div>
  );
}

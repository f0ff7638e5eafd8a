// "Kayıtlı Şablonlar": open with a click, rename with a double click, delete
// after a confirmation. Only one entry asks or is renamed at a time.
import { useState } from "react";
import type { TemplateRecord } from "./templateRecord";

interface Props {
  templates: TemplateRecord[];
  editedId: string;
  onOpen(id: string): void;
  onDelete(id: string): void;
  onRename(id: string, name: string): void;
}

function RenameField({ template, done, onRename }: { template: TemplateRecord; done(): void; onRename: Props["onRename"] }) {
  const [text, setText] = useState(template.name);
  const commit = () => {
    done();
    const trimmed = text.trim();
    if (trimmed !== "" && trimmed !== template.name) onRename(template.id, text);
  };
  return (
    <input
      type="text"
      autoFocus
      aria-label={`${template.name} adını değiştir`}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          commit();
        } else if (e.key === "Escape") {
          e.preventDefault();
          done();
        }
      }}
    />
  );
}

export function SavedTemplateList({ templates, editedId, onOpen, onDelete, onRename }: Props) {
  const [renaming, setRenaming] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  return (
    <section className="saved-templates" aria-label="Kayıtlı şablon listesi">
      <h2 className="side-panel__title">
        Kayıtlı Şablonlar <span>{templates.length}</span>
      </h2>
      {templates.length === 0 ? (
        <p className="side-panel__note">Henüz kayıtlı şablon yok. Belge açıp imza alanı çizin, sonra kaydedin.</p>
      ) : (
        <ul className="saved-templates__list">
          {templates.map((t) => (
            <li key={t.id} className="saved-templates__entry">
              {renaming === t.id ? (
                <RenameField template={t} done={() => setRenaming(null)} onRename={onRename} />
              ) : (
                <button
                  type="button"
                  className="saved-templates__open"
                  aria-current={t.id === editedId || undefined}
                  title={`${t.name} (çift tıkla: adını değiştir)`}
                  onClick={() => onOpen(t.id)}
                  onDoubleClick={() => {
                    setAsking(null);
                    setRenaming(t.id);
                  }}
                >
                  <span>{t.name}</span> <span>{`${t.slots.length} alan`}</span>
                </button>
              )}
              {asking === t.id ? (
                <span role="group" aria-label={`${t.name} silinsin mi?`}>
                  <button
                    type="button"
                    onClick={() => {
                      setAsking(null);
                      onDelete(t.id);
                    }}
                  >
                    Sil
                  </button>
                  <button type="button" onClick={() => setAsking(null)}>
                    Vazgeç
                  </button>
                </span>
              ) : (
                renaming !== t.id && (
                  <button type="button" title="Sil" aria-label={`${t.name} şablonunu sil`} onClick={() => setAsking(t.id)}>
                    ✕
                  </button>
                )
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

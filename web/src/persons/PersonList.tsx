// The stored persons, chosen with a click, Enter or Space.
import { rowKeyHandler } from "../templates/rowKeys";
import type { Person } from "../templates/templateRecord";

interface Props {
  persons: Person[];
  editedId: string | null;
  onChoose(person: Person): void;
  onDelete(person: Person): void;
}

export function PersonList({ persons, editedId, onChoose, onDelete }: Props) {
  if (persons.length === 0) return <p className="side-panel__note">Henüz kayıtlı kişi yok</p>;
  return (
    <ul className="template-list persons-page__list" role="listbox" aria-label="Kişi listesi">
      {persons.map((p) => (
        <li
          key={p.role_id}
          role="option"
          tabIndex={0}
          aria-selected={p.role_id === editedId}
          className="template-list__row"
          onClick={() => onChoose(p)}
          onKeyDown={rowKeyHandler(
            () => onChoose(p),
            () => onDelete(p),
          )}
        >
          <span className="template-list__swatch" style={{ background: p.default_color }} />
          <span className="template-list__label">{`${p.role_name} · ${p.appearance.text_lines.filter((l) => l.enabled).length} satır`}</span>
          <button
            type="button"
            aria-label={`Kişiyi sil: ${p.role_name}`}
            onClick={(e) => {
              e.stopPropagation();
              onDelete(p);
            }}
          >
            ✕
          </button>
        </li>
      ))}
    </ul>
  );
}

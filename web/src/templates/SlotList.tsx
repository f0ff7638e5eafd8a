// "İmza Alanları" of the template panel: the slots in creation order.
import { rowKeyHandler } from "./rowKeys";
import { templateEditor, useTemplateEditor } from "./templateEditorStore";

export function SlotList() {
  const { slots, selectedSlotId } = useTemplateEditor();
  if (slots.length === 0) return <p className="side-panel__note">Henüz alan yok — canvas'a tık-sürükle çizin</p>;
  return (
    <ul className="template-list" role="listbox" aria-label="Şablon alanları listesi">
      {slots.map((slot) => (
        <li
          key={slot.slot_id}
          role="option"
          tabIndex={0}
          aria-selected={slot.slot_id === selectedSlotId}
          className="template-list__row"
          onClick={() => templateEditor.selectSlot(slot.slot_id)}
          onKeyDown={rowKeyHandler(
            () => templateEditor.selectSlot(slot.slot_id),
            () => templateEditor.removeSlot(slot.slot_id),
          )}
        >
          <span className="template-list__swatch" style={{ background: slot.color }} />
          <span className="template-list__label">{`${slot.role_name} · Sayfa ${slot.page + 1}`}</span>
          <button
            type="button"
            aria-label={`Alanı sil: ${slot.role_name}`}
            onClick={(e) => {
              e.stopPropagation();
              templateEditor.removeSlot(slot.slot_id);
            }}
          >
            ✕
          </button>
        </li>
      ))}
    </ul>
  );
}

// "Rol" of the template panel: the selected slot's role name, colour and
// linked person.
import { nav } from "../nav/navigation";
import { templateEditor, useTemplateEditor } from "./templateEditorStore";
import type { Person } from "./templateRecord";

export function RolePanel({ persons }: { persons: Person[] }) {
  const { slots, selectedSlotId } = useTemplateEditor();
  const slot = slots.find((s) => s.slot_id === selectedSlotId);
  if (!slot) return <p className="side-panel__note">Bir alan seçin</p>;
  const linked = slot.person_ref === undefined ? undefined : persons.find((p) => p.role_id === slot.person_ref);
  const choose = (roleId: string) => {
    const person = persons.find((p) => p.role_id === roleId);
    if (person) templateEditor.assignPerson(slot.slot_id, person);
    else templateEditor.unlinkPerson(slot.slot_id);
  };
  return (
    <div className="template-role">
      <label className="appearance-editor__field">
        Rol adı
        <input
          type="text"
          value={slot.role_name}
          onChange={(e) => templateEditor.updateSlotUnlinked(slot.slot_id, { role_name: e.target.value })}
        />
      </label>
      <label className="appearance-editor__field">
        Renk
        <input type="color" value={slot.color} onChange={(e) => templateEditor.updateSlot(slot.slot_id, { color: e.target.value })} />
      </label>
      <label className="appearance-editor__field">
        Kişi
        <select aria-label="Kişi" value={linked?.role_id ?? ""} onChange={(e) => choose(e.target.value)}>
          <option value="">— Kişi seç —</option>
          {persons.map((p) => (
            <option key={p.role_id} value={p.role_id}>
              {p.role_name}
            </option>
          ))}
        </select>
      </label>
      <button type="button" onClick={nav.openPersons}>
        + Kişi Ekle
      </button>
      {slot.person_ref !== undefined && !linked && (
        <p className="side-panel__note" aria-label="Kişi bulunamadı">
          Bağlı kişi silinmiş — alan kendi kopyasıyla çalışmaya devam eder
        </p>
      )}
      {linked && (
        <button type="button" onClick={() => templateEditor.assignPerson(slot.slot_id, linked)}>
          Bu kişiden güncelle
        </button>
      )}
    </div>
  );
}

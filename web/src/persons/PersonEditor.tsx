// The working copy of one person: role name, colour and appearance, with a
// preview of its own at 200 × 80 points.
import { useState } from "react";
import { AppearanceEditor, kDefaultPreviewSize } from "../appearance/AppearanceEditor";
import type { Person } from "../templates/templateRecord";

interface Props {
  person: Person;
  onChange(person: Person): void;
  onSave(): void;
}

export function PersonEditor({ person, onChange, onSave }: Props) {
  const [previewPng, setPreviewPng] = useState<string | null>(null);
  return (
    <div className="persons-page__editor">
      <label className="appearance-editor__field">
        Rol adı
        <input type="text" value={person.role_name} onChange={(e) => onChange({ ...person, role_name: e.target.value })} />
      </label>
      <label className="appearance-editor__field">
        Varsayılan renk
        <input type="color" value={person.default_color} onChange={(e) => onChange({ ...person, default_color: e.target.value })} />
      </label>
      <AppearanceEditor
        policy={person.appearance}
        onPolicyChange={(appearance) => onChange({ ...person, appearance })}
        previewSizePt={kDefaultPreviewSize}
        previewPng={previewPng}
        onPreviewPng={setPreviewPng}
      />
      <button type="button" onClick={onSave}>
        Kişiyi Kaydet
      </button>
    </div>
  );
}

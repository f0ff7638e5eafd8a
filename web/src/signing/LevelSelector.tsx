// The PAdES level of the selected field. Only a selected field is changed
// here; the single-field fallback of signing does not apply.
import { useId } from "react";
import { useActiveWorkspace, workspaces } from "../viewer/workspaceStore";
import { kSignatureLevels, levelOf } from "./signatureLevels";

export function LevelSelector() {
  const ws = useActiveWorkspace();
  const hintId = useId();
  const selected = ws.fields.find((f) => f.id === ws.selectedId) ?? null;
  const current = levelOf(selected);
  return (
    <div
      className="level-selector"
      role="radiogroup"
      aria-label="İmza seviyesi"
      aria-describedby={selected === null ? hintId : undefined}
    >
      {kSignatureLevels.map(({ level, label }) => (
        <label key={level} className="level-selector__option" htmlFor={`signature-level-${level}`}>
          <input
            type="radio"
            id={`signature-level-${level}`}
            name="signature-level"
            value={level}
            checked={level === current}
            disabled={selected === null}
            onChange={() => selected && workspaces.updateField(selected.id, { level })}
          />
          {label}
        </label>
      ))}
      {selected === null && (
        <p id={hintId} className="side-panel__note">
          İmza seviyesini ayarlamak için bir imza alanı seçin.
        </p>
      )}
    </div>
  );
}

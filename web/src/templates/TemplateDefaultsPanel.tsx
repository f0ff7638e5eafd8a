// "Şablon Varsayılanları": the level and timestamp authority a template
// proposes for signing with it.
import { useEffect, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { kSignatureLevels } from "../signing/signatureLevels";
import type { SignatureLevel } from "../viewer/workspaceStore";
import { templateEditor, useTemplateEditor } from "./templateEditorStore";

interface TsaPreset {
  id: string;
  label: string;
  qualified: boolean;
  auth_required: boolean;
}

function presetsFrom(answer: unknown): TsaPreset[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((p): p is Record<string, unknown> => typeof p === "object" && p !== null && typeof p.id === "string")
    .map((p) => ({ id: String(p.id), label: String(p.label ?? p.id), qualified: p.qualified === true, auth_required: p.auth_required === true }));
}

export function TemplateDefaultsPanel() {
  const state = useTemplateEditor();
  const [presets, setPresets] = useState<TsaPreset[]>([]);
  useEffect(() => {
    let shown = true;
    callCommand("tsa_presets").then(
      (answer) => shown && setPresets(presetsFrom(answer)),
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, []);
  const level = state.defaultLevel;
  const chosen = presets.find((p) => p.id === state.defaultTsaId);
  return (
    <div className="template-defaults">
      <label className="appearance-editor__field">
        İmza hedefi
        <select aria-label="İmza hedefi"
          value={level ?? ""}
          onChange={(e) => templateEditor.setDefaultLevel(e.target.value === "" ? null : (e.target.value as SignatureLevel))}
        >
          <option value="">Belirtme (imzalarken seçilir)</option>
          {kSignatureLevels.map(({ level: value, label }) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {level !== null && level !== "B-B" && (
        <label className="appearance-editor__field">
          Zaman damgası makamı
          <select aria-label="Zaman damgası makamı"
            value={chosen ? chosen.id : ""}
            onChange={(e) => templateEditor.setDefaultTsaId(e.target.value === "" ? null : e.target.value)}
          >
            <option value="">Ayarlardaki seçim</option>
            {presets.map((p) => (
              <option key={p.id} value={p.id}>
                {p.qualified ? `${p.label} (nitelikli)` : p.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {chosen?.auth_required && (
        <p className="side-panel__note">
          Bu makam kendi hesap bilgilerinizi ister. Şablon yalnız tercihi saklar; hesap bilgileri bu bilgisayarda kalır,
          şablonla paylaşılmaz.
        </p>
      )}
      {level === null && <p className="side-panel__note">Şablon bir hedef dayatmaz; imzalarken seçtiğiniz seviye geçerli olur.</p>}
    </div>
  );
}

// Step 2: the template and the signer's role in it, with the role's look.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { bulkStore, chosenTemplate, templateRoles } from "./bulkState";
import { chooseRole, chooseTemplate, loadBulkTemplates, previewRole } from "./bulkWizard";

function RetryableError({ text, retry }: { text: string; retry(): void }) {
  return (
    <div className="bulk-error-block">
      <p className="bulk-error" role="alert">
        {text}
      </p>
      <button type="button" className="button" onClick={retry}>
        Tekrar Dene
      </button>
    </div>
  );
}

function RolePreview() {
  const s = useStore(bulkStore);
  if (s.previewing) return <p className="bulk-note">Önizleniyor…</p>;
  if (s.previewError) return <RetryableError text={s.previewError} retry={() => void previewRole()} />;
  return s.preview ? <img className="bulk-role-preview" src={s.preview} alt="İmza görünümü önizlemesi" /> : null;
}

function NoTemplates() {
  return (
    <div className="bulk-empty">
      <p>
        Henüz kayıtlı şablon yok. Şablon, imza alanının belge üzerindeki yerini ve rolünü saklar; bir kez oluşturunca sonraki belgelerde tekrar tekrar kullanılır.
      </p>
      <div className="bulk-row">
        <button type="button" className="button button--primary" onClick={nav.openTemplatesFromBulk}>
          Şablon Oluştur
        </button>
        <button type="button" className="button" onClick={() => void loadBulkTemplates()}>
          Yenile
        </button>
      </div>
      <p className="bulk-note">Şablonu kaydedince buraya dönebilir, seçtiğiniz belgeleri kaybetmeden toplu imzalamaya devam edebilirsiniz.</p>
    </div>
  );
}

export function BulkTemplateStep() {
  const s = useStore(bulkStore);
  const template = chosenTemplate(s);
  const roles = templateRoles(template);
  const slotKey = template && s.roleName !== null ? `${template.id}\u0000${s.roleName}` : null;

  useEffect(() => {
    if (slotKey !== null) void previewRole();
  }, [slotKey]);

  return (
    <div className="bulk-step bulk-template">
      <label className="bulk-field">
        <span>Şablon</span>
        <select value={s.templateId ?? ""} onChange={(e) => chooseTemplate(e.target.value || null)}>
          <option value="">Şablon seçin…</option>
          {s.templates.map((t) => (
            <option key={t.id} value={t.id}>
              {t.name}
            </option>
          ))}
        </select>
      </label>
      {s.templatesLoading && <p className="bulk-note">Şablonlar yükleniyor…</p>}
      {s.templatesError && <RetryableError text={s.templatesError} retry={() => void loadBulkTemplates()} />}
      {!s.templatesLoading && !s.templatesError && s.templates.length === 0 && <NoTemplates />}
      {template && (
        <fieldset className="bulk-fieldset">
          <legend>Hangi rol sizsiniz?</legend>
          {roles.length === 0 && <p className="bulk-note">Bu şablonda tanımlı rol yok.</p>}
          {roles.map((role) => (
            <label key={role} className="bulk-radio">
              <input type="radio" name="bulk-role" checked={s.roleName === role} onChange={() => chooseRole(role)} />
              {role}
            </label>
          ))}
        </fieldset>
      )}
      {slotKey !== null && <RolePreview />}
    </div>
  );
}

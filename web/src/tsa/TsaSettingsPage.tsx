// The settings page "TSA": where signature timestamps come from, the
// credentials of the chosen authority, a connection test and the archive
// timestamp address.
import { useEffect, useState, type ReactNode } from "react";
import { callCommand } from "../ipc/bridge";
import { kExampleTsaUrl } from "../settings";
import { ArchiveTsaGroup } from "./ArchiveTsaGroup";
import {
  chooseOption,
  clearCredential,
  effectiveAddress,
  initialTsaPageState,
  parsePresets,
  saveCredential,
  testConnection,
  withPresets,
  type SaveStatus,
  type TsaPageState,
  type TsaPreset,
} from "./tsaSettings";

const call = (cmd: string, args: Record<string, unknown>) => callCommand(cmd, args);

function Option(props: { id: string; chosen: string; title: string; badges: string[]; hint: string; onChoose(id: string): void }) {
  return (
    <label className="tsa-option">
      <input type="radio" name="tsa-provider" checked={props.chosen === props.id} onChange={() => props.onChoose(props.id)} />
      <span className="tsa-option__text">
        <span className="tsa-option__title">
          {props.title}
          {props.badges.map((badge) => (
            <span key={badge} className="tsa-option__badge">
              {badge}
            </span>
          ))}
        </span>
        <span className="tsa-option__hint">{props.hint}</span>
      </span>
    </label>
  );
}

function presetBadges(preset: TsaPreset): string[] {
  if (preset.category === "free") return ["Nitelikli değil"];
  return preset.auth_required ? ["AB nitelikli", "Kimlik gerekli"] : ["AB nitelikli"];
}

function SaveLine({ status }: { status: SaveStatus }) {
  if (status.kind === "idle") return null;
  if (status.kind === "saved" || status.kind === "cleared") {
    return (
      <p className="settings-page__success" role="status">
        {status.kind === "saved" ? "Kimlik bilgileri kaydedildi." : "Kimlik bilgileri temizlendi."}
      </p>
    );
  }
  return (
    <p className="settings-group__error" role="alert">
      {status.kind === "invalid" ? "Geçersiz adres. http:// veya https:// ile başlamalı." : status.text}
    </p>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="settings-field">
      {label}
      {children}
    </label>
  );
}

export function TsaSettingsPage() {
  const [state, setState] = useState<TsaPageState>(initialTsaPageState);
  useEffect(() => {
    let shown = true;
    callCommand("tsa_presets").then(
      (answer) => shown && setState((s) => withPresets(s, parsePresets(answer))),
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, []);
  const choose = (id: string) => setState((s) => chooseOption(s, id));
  const type = (changes: Partial<TsaPageState>) => setState((s) => ({ ...s, ...changes, save: { kind: "idle" } }));
  const save = async () => setState(await saveCredential(state, call));
  const clear = async () => setState(await clearCredential(state, call));
  const test = async () => {
    setState((s) => ({ ...s, test: { kind: "testing" } }));
    const result = await testConnection(state, call);
    setState((s) => ({ ...s, test: result }));
  };
  const own = state.option === "custom";
  const isDefault = state.option === "kalvex";
  const byCategory = (category: TsaPreset["category"]) => state.presets.filter((p) => p.category === category);
  return (
    <>
      <p className="settings-page__hint">
        İmzalarınıza eklenecek zaman damgasının hangi sağlayıcıdan alınacağını seçin. Zaman damgası, belgenin imzalandığı anı kanıtlar.
        Varsayılan seçenek Kalvex aboneliğinizdir; belge bilgisayarınızdan çıkmaz, yalnızca imzanın özeti gönderilir.
      </p>
      <fieldset className="settings-group" role="radiogroup" aria-label="Zaman damgası sağlayıcısı">
        <legend>Varsayılan sağlayıcı</legend>
        <Option
          id="kalvex"
          chosen={state.option}
          title="Kalvex Aboneliğim"
          badges={["Nitelikli"]}
          hint="Ayrı kullanıcı adı veya parola gerekmez; bilgisayarınızdan yalnızca imzanın özeti gönderilir."
          onChoose={choose}
        />
        <h2 className="tsa-options__heading">Ücretsiz / açık (kimlik gerekmez, nitelikli değil)</h2>
        {byCategory("free").map((p) => (
          <Option key={p.id} id={p.id} chosen={state.option} title={p.label} badges={presetBadges(p)} hint={p.note_tr} onChoose={choose} />
        ))}
        <h2 className="tsa-options__heading">Nitelikli (AB Güven Listesi; kimlik/ücret gerekebilir)</h2>
        {byCategory("qualified").map((p) => (
          <Option key={p.id} id={p.id} chosen={state.option} title={p.label} badges={presetBadges(p)} hint={p.note_tr} onChoose={choose} />
        ))}
        <Option
          id="custom"
          chosen={state.option}
          title="Kendi zaman damgası sunucum"
          badges={[]}
          hint="Kendi ESHS/kurumsal RFC 3161 adresinizi girin. Nitelikli olup olmadığını sağlayıcınız belirler; Kalvex bunu doğrulamaz."
          onChoose={choose}
        />
      </fieldset>
      {!isDefault && (
        <fieldset className="settings-group">
          <legend>{own ? "Kendi TSA bilgileriniz" : "Kimlik bilgileri (opsiyonel)"}</legend>
          {own ? (
            <Field label="Adres (URL)">
              <input type="url" value={state.ownUrl} placeholder={kExampleTsaUrl} onChange={(e) => type({ ownUrl: e.target.value })} />
            </Field>
          ) : (
            <p className="settings-group__hint">
              Seçilen sağlayıcı adresi: <strong>{effectiveAddress(state)}</strong>
            </p>
          )}
          <Field label="Kullanıcı adı (opsiyonel)">
            <input type="text" autoComplete="off" value={state.username} onChange={(e) => type({ username: e.target.value })} />
          </Field>
          <Field label="Parola (opsiyonel)">
            <input
              type="password"
              autoComplete="new-password"
              value={state.password}
              placeholder={state.storedPassword ? "Kayıtlı (değiştirmek için yeniden girin)" : undefined}
              onChange={(e) => type({ password: e.target.value })}
            />
          </Field>
          <p className="settings-group__note">
            Kullanıcı adı ve parola yalnızca sağlayıcınız kimlik istiyorsa gereklidir. Parola güvenli sistem anahtarlığında saklanır,
            uygulama ayarlarına yazılmaz. Boş bırakıp kaydederseniz kayıtlı parola silinir ve kimliksiz istek gönderilir.
          </p>
          <div className="settings-group__actions">
            <button type="button" className="button button--primary" onClick={() => void save()}>
              Kaydet
            </button>
            <button type="button" className="button" onClick={() => void clear()}>
              {own ? "Temizle" : "Kimliği temizle"}
            </button>
          </div>
          <SaveLine status={state.save} />
        </fieldset>
      )}
      <div className="settings-group">
        <p className="settings-group__hint">
          Seçtiğiniz sağlayıcıya gerçek bir zaman damgası isteği gönderip yanıt verip vermediğini kontrol edebilirsiniz.
        </p>
        <button type="button" className="button" disabled={isDefault || state.test.kind === "testing"} onClick={() => void test()}>
          {state.test.kind === "testing" ? "Test ediliyor…" : "Bağlantıyı test et"}
        </button>
        {isDefault && <p className="settings-group__note">Kalvex aboneliği girişinizle çalışır; ayrı bağlantı testi gerekmez.</p>}
        {state.test.kind === "ok" && (
          <p className="settings-page__success" role="status">
            {state.test.message}
          </p>
        )}
        {state.test.kind === "error" && (
          <p className="settings-group__error" role="alert">
            {state.test.message}
          </p>
        )}
      </div>
      <ArchiveTsaGroup />
    </>
  );
}

// The separate address of the archive timestamp of B-LTA signatures.
import { useState } from "react";
import { kExampleArchiveTsaUrl } from "../settings";
import { isAcceptableTsaAddress, readArchiveTsaUrl, writeArchiveTsaUrl } from "./tsaSelection";

type Status = "idle" | "ok" | "cleared" | "invalid";

const kStatusText: Record<Exclude<Status, "idle">, string> = {
  ok: "Arşiv TSA adresi kaydedildi.",
  cleared: "Varsayılan arşiv TSA'sına dönüldü.",
  invalid: "Geçersiz adres. http:// veya https:// ile başlamalı.",
};

export function ArchiveTsaGroup() {
  const [text, setText] = useState(readArchiveTsaUrl);
  const [status, setStatus] = useState<Status>("idle");
  const reset = () => {
    writeArchiveTsaUrl("");
    setText("");
    setStatus("cleared");
  };
  const save = () => {
    const trimmed = text.trim();
    if (trimmed === "") return reset();
    if (!isAcceptableTsaAddress(trimmed)) return setStatus("invalid");
    writeArchiveTsaUrl(trimmed);
    setStatus("ok");
  };
  return (
    <fieldset className="settings-group">
      <legend>Gelişmiş: arşiv zaman damgası (B-LTA)</legend>
      <p className="settings-group__hint">
        Yalnızca arşiv (B-LTA) imzalarındaki arşiv damgası için ayrı zaman damgası adresi. Boş bırakırsanız arşiv damgası da yukarıdaki
        zaman damgası seçiminizden (imza damgasıyla aynı yerden) alınır. Buraya bir adres girerseniz imza ve arşiv damgaları farklı
        makamlardan alınabilir; bu geçerlidir (ETSI EN 319 142).
      </p>
      <p className="settings-group__note">
        Not: Girdiğiniz adres nitelikli bir zaman damgası makamı değilse, arşiv damgası belgenin bütünlüğünü ve o an var olduğunu teknik
        olarak kanıtlar; ancak tek başına "nitelikli zaman damgası" hukuki karinesini taşımaz.
      </p>
      <label className="settings-field">
        Arşiv TSA adresi (opsiyonel)
        <input
          type="url"
          value={text}
          placeholder={kExampleArchiveTsaUrl}
          onChange={(e) => {
            setText(e.target.value);
            setStatus("idle");
          }}
        />
      </label>
      <div className="settings-group__actions">
        <button type="button" className="button button--primary" onClick={save}>
          Kaydet
        </button>
        <button type="button" className="button" onClick={reset}>
          Varsayılana dön
        </button>
      </div>
      {status !== "idle" && (
        <p className={status === "invalid" ? "settings-group__error" : "settings-page__success"} role={status === "invalid" ? "alert" : "status"}>
          {kStatusText[status]}
        </p>
      )}
    </fieldset>
  );
}

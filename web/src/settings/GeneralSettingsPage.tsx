// The settings page "Genel": the theme, the page's language and the
// error-report consent.
import { useStore } from "../lib/store";
import { chooseTheme, kThemeChoices, kThemeLabels, themeStore } from "../theme/theme";
import { TelemetryConsentSwitch } from "./TelemetryConsentSwitch";

function ThemeGroup() {
  const choice = useStore(themeStore);
  return (
    <fieldset className="settings-group">
      <legend>Tema</legend>
      <p className="settings-group__hint">
        Uygulama görünümünü seçin. "Sistem" işletim sisteminizin açık/koyu tercihini izler.
      </p>
      <div className="segmented" role="group" aria-label="Tema seçimi">
        {kThemeChoices.map((option) => (
          <button
            key={option}
            type="button"
            className="segmented__option"
            aria-pressed={option === choice}
            onClick={() => chooseTheme(option)}
          >
            {kThemeLabels[option]}
          </button>
        ))}
      </div>
    </fieldset>
  );
}

export function GeneralSettingsPage() {
  return (
    <>
      <ThemeGroup />
      <fieldset className="settings-group">
        <legend>Uygulama dili</legend>
        <p className="settings-group__hint">
          Uygulama dili: <strong>Türkçe</strong>. Şu an tek dil desteklenmektedir.
        </p>
      </fieldset>
      <fieldset className="settings-group">
        <legend>Hata teşhis raporları</legend>
        <TelemetryConsentSwitch />
      </fieldset>
    </>
  );
}

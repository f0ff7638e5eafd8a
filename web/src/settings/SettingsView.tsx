// The settings view's detail: a section named by the page, its heading and
// the page's content. Pages not built yet show only their heading.
import { tabTitle, type SettingsPage } from "../nav/navigation";
import { VerificationSettingsPage } from "./VerificationSettingsPage";

export function SettingsView({ page }: { page: SettingsPage }) {
  const label = tabTitle({ kind: "settings", page });
  return (
    <div className="settings-view" role="region" aria-label="Ayarlar">
      <section className="settings-page" aria-label={label}>
        <h1 className="settings-page__title">{label}</h1>
        {page === "dogrulama" && <VerificationSettingsPage />}
      </section>
    </div>
  );
}

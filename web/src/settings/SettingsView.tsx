// The settings view: the rail of pages and the shown page, with the way back
// to the bulk wizard when that sent the user here.
import type { ReactNode } from "react";
import { SecuritySettingsPage } from "../account/SecuritySettingsPage";
import { useStore } from "../lib/store";
import { nav, navigationStore, tabTitle, type SettingsPage } from "../nav/navigation";
import { CacheSettingsPage } from "./CacheSettingsPage";
import { GeneralSettingsPage } from "./GeneralSettingsPage";
import { kRailPages, menuIdOf, shownPage } from "./settingsRail";
import { TokenSettingsPage } from "./TokenSettingsPage";
import { TsaSettingsPage } from "../tsa/TsaSettingsPage";
import { UpdateSettingsPage } from "../update/UpdateSettingsPage";
import { VerificationSettingsPage } from "./VerificationSettingsPage";

const label = (page: SettingsPage) => tabTitle({ kind: "settings", page });

// Pages not built yet show only their heading.
const kContent: Partial<Record<SettingsPage, () => ReactNode>> = {
  genel: () => <GeneralSettingsPage />,
  token: () => <TokenSettingsPage />,
  tsa: () => <TsaSettingsPage />,
  dogrulama: () => <VerificationSettingsPage />,
  onbellek: () => <CacheSettingsPage />,
  guncelleme: () => <UpdateSettingsPage />,
  guvenlik: () => <SecuritySettingsPage />,
};

function SettingsRail({ current }: { current: SettingsPage }) {
  return (
    <nav className="settings-rail" aria-label="Ayarlar bölümleri">
      {kRailPages.map((page) => (
        <button
          key={page}
          type="button"
          className={`settings-rail__item${page === current ? " settings-rail__item--current" : ""}`}
          aria-current={page === current ? "page" : undefined}
          onClick={() => nav.routeMenuId(menuIdOf(page))}
        >
          {label(page)}
        </button>
      ))}
    </nav>
  );
}

export function SettingsView({ page }: { page: string }) {
  const { returnToBulk } = useStore(navigationStore);
  const shown = shownPage(page);
  return (
    <div className="settings-view" role="region" aria-label="Ayarlar">
      <SettingsRail current={shown} />
      <section className="settings-page" aria-label={label(shown)}>
        {returnToBulk && (
          <button type="button" className="button settings-page__back" onClick={nav.openBulk}>
            ← Toplu imzaya dön
          </button>
        )}
        <h1 className="settings-page__title">{label(shown)}</h1>
        {kContent[shown]?.()}
      </section>
    </div>
  );
}

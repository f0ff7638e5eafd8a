// The settings pages in the rail's order, with the menu id that opens each.
import type { SettingsPage } from "../nav/navigation";

export const kRailPages: readonly SettingsPage[] = ["genel", "token", "tsa", "dogrulama", "onbellek", "guncelleme", "guvenlik"];

export const menuIdOf = (page: SettingsPage) => `ayarlar.${page}`;

// A page id the rail does not know shows the first page.
export function shownPage(page: string): SettingsPage {
  return (kRailPages as readonly string[]).includes(page) ? (page as SettingsPage) : "genel";
}

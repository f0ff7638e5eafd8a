// The shown view, the open tabs, the single dialog slot and the
// return-to-bulk flag. Every operation builds a new state from the store's
// value at the moment it runs.
import { shortenFileName } from "../lib/fileName";
import { createStore } from "../lib/store";

export const kSettingsPages = ["token", "tsa", "dogrulama", "onbellek", "guncelleme", "genel", "guvenlik"] as const;
export type SettingsPage = (typeof kSettingsPages)[number];

export type View =
  | { kind: "home" }
  | { kind: "document"; docId: string; name: string; path: string }
  | { kind: "settings"; page: SettingsPage }
  | { kind: "device-test" | "templates" | "persons" | "bulk" | "verify" | "profile" | "org" };

export type DialogKind = "none" | "about" | "update" | "login" | "telemetry-consent";

export interface NavState {
  view: View;
  tabs: View[];
  dialog: { kind: DialogKind };
  returnToBulk: boolean;
}

const kHome: View = { kind: "home" };

const kTitles: Record<string, string> = {
  home: "Başlangıç",
  "settings:token": "Token",
  "settings:tsa": "TSA",
  "settings:dogrulama": "Doğrulama",
  "settings:onbellek": "Önbellek",
  "settings:guncelleme": "Güncelleme",
  "settings:genel": "Genel",
  "settings:guvenlik": "Güvenlik",
  "device-test": "Cihaz Testi",
  templates: "Şablon Editörü",
  persons: "Kişiler",
  bulk: "Toplu İmza",
  verify: "Belge Doğrula",
  profile: "Profil",
  org: "Organizasyon",
};

export function tabKey(view: View): string {
  if (view.kind === "settings") return `settings:${view.page}`;
  if (view.kind === "document") return `doc:${view.docId}`;
  return view.kind;
}

export function tabTitle(view: View): string {
  if (view.kind === "document") return shortenFileName(view.name, 22);
  const key = tabKey(view);
  return kTitles[key] ?? key;
}

export function initialNavState(): NavState {
  return { view: kHome, tabs: [kHome], dialog: { kind: "none" }, returnToBulk: false };
}

export const navigationStore = createStore<NavState>(initialNavState());

export function withView(state: NavState, view: View): NavState {
  const key = tabKey(view);
  const at = state.tabs.findIndex((tab) => tabKey(tab) === key);
  const tabs = at >= 0 ? state.tabs.map((tab, i) => (i === at ? view : tab)) : [...state.tabs, view];
  return { ...state, view, tabs };
}

export function withoutTab(state: NavState, key: string): NavState {
  if (key === "home") return state;
  const at = state.tabs.findIndex((tab) => tabKey(tab) === key);
  if (at < 0) return state;
  const tabs = state.tabs.filter((_, i) => i !== at);
  const view = tabKey(state.view) === key ? (tabs[Math.max(0, at - 1)] ?? kHome) : state.view;
  const keepsBulk = view.kind === "templates" || view.kind === "persons" || view.kind === "bulk";
  return { ...state, tabs, view, returnToBulk: keepsBulk && state.returnToBulk };
}

export function withAllTabsClosed(state: NavState): NavState {
  if (state.tabs.length <= 1) return state;
  return { ...state, tabs: [kHome], view: kHome, returnToBulk: false };
}

function withBulkFlag(state: NavState, returnToBulk: boolean): NavState {
  return state.returnToBulk === returnToBulk ? state : { ...state, returnToBulk };
}

// The in-window and native menus name screens by these ids.
export function routedMenuState(state: NavState, id: string): NavState {
  const single: Record<string, View> = {
    "imza.toplu": { kind: "bulk" },
    "imza.dogrula": { kind: "verify" },
    "yardim.cihaz_testi": { kind: "device-test" },
    "sablonlar.ac": { kind: "templates" },
    "sablonlar.kisiler": { kind: "persons" },
  };
  const page = id.startsWith("ayarlar.") ? id.slice("ayarlar.".length) : null;
  if (page !== null && (kSettingsPages as readonly string[]).includes(page)) {
    return withBulkFlag(withView(state, { kind: "settings", page: page as SettingsPage }), false);
  }
  const view = single[id];
  if (view) return withBulkFlag(withView(state, view), false);
  if (id === "yardim.hakkinda") return withDialog(state, "about");
  return state;
}

export function withDialog(state: NavState, kind: DialogKind): NavState {
  return state.dialog.kind === kind ? state : { ...state, dialog: { kind } };
}

function apply(change: (state: NavState) => NavState): void {
  navigationStore.set(change(navigationStore.get()));
}

export const nav = {
  openView: (view: View) => apply((s) => withView(s, view)),
  activateTab(key: string) {
    const tab = navigationStore.get().tabs.find((t) => tabKey(t) === key);
    if (tab) nav.openView(tab);
  },
  closeTab: (key: string) => apply((s) => withoutTab(s, key)),
  closeActiveTab: () => apply((s) => withoutTab(s, tabKey(s.view))),
  closeAllTabs: () => apply(withAllTabsClosed),
  goHome: () => apply((s) => withBulkFlag(withView(s, kHome), false)),
  openTemplates: () => nav.openView({ kind: "templates" }),
  openTemplatesFromBulk: () => apply((s) => withBulkFlag(withView(s, { kind: "templates" }), true)),
  openPersons: () => nav.openView({ kind: "persons" }),
  openSettingsFromBulk: (page: SettingsPage) =>
    apply((s) => withBulkFlag(withView(s, { kind: "settings", page }), true)),
  openBulk: () => apply((s) => withBulkFlag(withView(s, { kind: "bulk" }), false)),
  openVerify: () => nav.openView({ kind: "verify" }),
  openProfile: () => nav.openView({ kind: "profile" }),
  openOrganisation: () => nav.openView({ kind: "org" }),
  findDocumentTab(path: string): string | null {
    const tab = navigationStore.get().tabs.find((t) => t.kind === "document" && t.path === path);
    return tab ? tabKey(tab) : null;
  },
  openDocumentTab: (docId: string, name: string, path: string) =>
    nav.openView({ kind: "document", docId, name, path }),
  openDialog: (kind: Exclude<DialogKind, "none" | "about">) => apply((s) => withDialog(s, kind)),
  closeDialog: () => apply((s) => withDialog(s, "none")),
  routeMenuId: (id: string) => apply((s) => routedMenuState(s, id)),
};

import { describe, expect, test } from "vitest";
import { shortenFileName } from "../lib/fileName";
import {
  initialNavState,
  routedMenuState,
  tabKey,
  withAllTabsClosed,
  withoutTab,
  withView,
  type NavState,
  type View,
} from "./navigation";

const doc = (n: number): View => ({ kind: "document", docId: `doc-${n}`, name: `belge${n}.pdf`, path: `/b/belge${n}.pdf` });
const kTemplates: View = { kind: "templates" };
const kBulk: View = { kind: "bulk" };

function stateWith(tabs: View[], shown: View, returnToBulk = false): NavState {
  return { ...initialNavState(), tabs: [{ kind: "home" }, ...tabs], view: shown, returnToBulk };
}

describe("closing tabs", () => {
  test.each([
    { name: "home is never closed", state: stateWith([doc(1)], { kind: "home" }), key: "home", view: "home", tabs: 2 },
    { name: "an unknown key changes nothing", state: stateWith([doc(1)], doc(1)), key: "doc:doc-9", view: "doc:doc-1", tabs: 2 },
    { name: "the shown tab gives way to the one before it", state: stateWith([doc(1), doc(2)], doc(2)), key: "doc:doc-2", view: "doc:doc-1", tabs: 2 },
    { name: "the shown first tab after home gives way to home", state: stateWith([doc(1), doc(2)], doc(1)), key: "doc:doc-1", view: "home", tabs: 2 },
    { name: "a tab not shown leaves the view alone", state: stateWith([doc(1), doc(2)], doc(2)), key: "doc:doc-1", view: "doc:doc-2", tabs: 2 },
  ])("$name", ({ state, key, view, tabs }) => {
    const next = withoutTab(state, key);
    expect(tabKey(next.view)).toBe(view);
    expect(next.tabs).toHaveLength(tabs);
  });

  test.each([
    { result: "templates", tabs: [kTemplates, doc(1)], shown: doc(1), keeps: true },
    { result: "bulk", tabs: [kBulk, kTemplates], shown: kTemplates, keeps: true },
    { result: "a document", tabs: [doc(1), kTemplates], shown: kTemplates, keeps: false },
    { result: "home", tabs: [kTemplates], shown: kTemplates, keeps: false },
  ])("returnToBulk survives a close only when $result is shown next", ({ tabs, shown, keeps }) => {
    const next = withoutTab(stateWith(tabs, shown, true), tabKey(shown));
    expect(next.returnToBulk).toBe(keeps);
  });

  test("closing all tabs leaves home alone and shown; with only home nothing changes", () => {
    const state = stateWith([doc(1), kBulk], kBulk, true);
    const next = withAllTabsClosed(state);
    expect(next).toMatchObject({ view: { kind: "home" }, tabs: [{ kind: "home" }], returnToBulk: false });
    const onlyHome = initialNavState();
    expect(withAllTabsClosed(onlyHome)).toBe(onlyHome);
  });
});

describe("opening views", () => {
  test("an open key is replaced in place, a new one appended", () => {
    const state = stateWith([{ kind: "settings", page: "tsa" }, doc(1)], doc(1));
    const renamed: View = { kind: "document", docId: "doc-1", name: "yeni.pdf", path: "/b/yeni.pdf" };
    const replaced = withView(state, renamed);
    expect(replaced.tabs.map(tabKey)).toEqual(["home", "settings:tsa", "doc:doc-1"]);
    expect(replaced.tabs[2]).toBe(renamed);
    const again = withView(replaced, { kind: "settings", page: "tsa" });
    expect(again.tabs).toHaveLength(3);
    expect(tabKey(again.view)).toBe("settings:tsa");
    expect(withView(again, kBulk).tabs.map(tabKey)).toEqual(["home", "settings:tsa", "doc:doc-1", "bulk"]);
  });

  test.each([
    ["ayarlar.guvenlik", "settings:guvenlik", "none"],
    ["imza.toplu", "bulk", "none"],
    ["imza.dogrula", "verify", "none"],
    ["yardim.cihaz_testi", "device-test", "none"],
    ["sablonlar.ac", "templates", "none"],
    ["sablonlar.kisiler", "persons", "none"],
    ["yardim.hakkinda", "doc:doc-1", "about"],
    ["dosya.kaydet", "doc:doc-1", "none"],
    ["ayarlar.yok", "doc:doc-1", "none"],
  ])("routeMenuId %s shows %s with dialog %s", (id, view, dialog) => {
    const state = stateWith([doc(1)], doc(1), true);
    const next = routedMenuState(state, id);
    expect(tabKey(next.view)).toBe(view);
    expect(next.dialog.kind).toBe(dialog);
    if (view === "doc:doc-1") {
      expect(next.returnToBulk).toBe(true);
      if (dialog === "none") expect(next).toBe(state);
    } else {
      expect(next.returnToBulk).toBe(false);
    }
  });
});

describe("shortenFileName", () => {
  const thirty = "abcdefghijklmnopqrstuvwxyz.pdf";
  test.each([
    ["a 22-character name stays", "abcdefghijklmnopqr.pdf", "abcdefghijklmnopqr.pdf"],
    ["the last component of a path is cut to 22", `/ev/belgeler/${thirty}`, "abcdefghijklmnopq….pdf"],
    ["a Windows path too", `C:\\belgeler\\${thirty}`, "abcdefghijklmnopq….pdf"],
    ["a leading dot is no extension", ".gizli-ayarlar-dosyasi-uzun", ".gizli-ayarlar-dosyas…"],
    ["a very long extension keeps one stem character", "a.uzantisi-cok-cok-cok-uzun", "a….uzantisi-cok-cok-cok-uzun"],
    ["a letter outside the basic plane counts as one", "𝐈mzalı-sözleşme-ğüşıöç-2024.pdf", "𝐈mzalı-sözleşme-ğ….pdf"],
  ])("%s", (_, input, expected) => {
    expect(shortenFileName(input)).toBe(expected);
  });
});

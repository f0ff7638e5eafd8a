import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { initialNavState, navigationStore, tabKey } from "../nav/navigation";
import { openDocument } from "./openDocument";
import { recentFilesStore } from "./recentFiles";
import { activeWorkspace, workspacesStore } from "./workspaceStore";

const kPage = { wm: 595, hm: 842, rotate: 0, llx: 0, lly: 0, base_width: 595, base_height: 842 };
const reply = (path: string) => ({ path, bytes_base64: btoa("%PDF-1.7 fixture"), pages: [kPage] });

beforeEach(() => {
  navigationStore.set(initialNavState());
  workspacesStore.set({ order: [], byKey: {}, active: null });
  recentFilesStore.set([]);
});
afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("openDocument", () => {
  test("a cancelled dialog changes nothing", async () => {
    const sent = recordCalls(() => null);
    const before = [navigationStore.get(), workspacesStore.get(), recentFilesStore.get()];
    await expect(openDocument()).resolves.toBe("cancelled");
    expect(sent[0]).toMatchObject({ cmd: "open_pdf", args: { path: null } });
    expect([navigationStore.get(), workspacesStore.get(), recentFilesStore.get()]).toEqual(before);
  });

  test("a loaded document gets its tab, its recent entry and its hash; the same path again only shows the tab", async () => {
    recordCalls((call) => reply(String(call.args.path)));
    await expect(openDocument("/b/a.pdf")).resolves.toBe("loaded");
    const shown = navigationStore.get().view;
    expect(shown).toMatchObject({ kind: "document", name: "a.pdf", path: "/b/a.pdf" });
    expect(activeWorkspace().pdf?.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(recentFilesStore.get()).toEqual(["/b/a.pdf"]);

    await openDocument("/b/b.pdf");
    recentFilesStore.set(["/b/b.pdf"]);
    const workspacesBefore = workspacesStore.get().order.length;
    await expect(openDocument("/b/a.pdf")).resolves.toBe("loaded");
    expect(tabKey(navigationStore.get().view)).toBe(tabKey(shown));
    expect(navigationStore.get().tabs).toHaveLength(3);
    expect(workspacesStore.get().order).toHaveLength(workspacesBefore);
    expect(recentFilesStore.get()).toEqual(["/b/b.pdf"]);
  });

  test.each([
    ["the command's text", "PDF içinde sayfa bulunamadı.", "PDF içinde sayfa bulunamadı."],
    ["a fixed text for an empty one", "", "Belge açılamadı. Lütfen tekrar deneyin."],
  ])("a failure on home shows %s on a workspace of no tab", async (_, rejection, shown) => {
    window.__KALVEX_MOCK__ = {
      postMessage(text: string) {
        const { id } = JSON.parse(text) as { id: number };
        queueMicrotask(() => window.__KALVEX_IPC__?.deliver({ t: "r", id, ok: false, v: rejection }));
      },
    };
    await expect(openDocument("/b/yok.pdf")).resolves.toBe("error");
    expect(activeWorkspace().openError).toBe(shown);
    expect(navigationStore.get().tabs).toHaveLength(1);
  });
});

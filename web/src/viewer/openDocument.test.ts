import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { initialNavState, navigationStore, tabKey } from "../nav/navigation";
import { initialSigningState, signingStore } from "../signing/signingStore";
import { openDocument } from "./openDocument";
import { recentFilesStore } from "./recentFiles";
import { activeWorkspace, activeWorkspaceKey, workspaces, workspacesStore } from "./workspaceStore";

const kPage = { wm: 595, hm: 842, rotate: 0, llx: 0, lly: 0, base_width: 595, base_height: 842 };
const kFixture = "%PDF-1.7 fixture";
const reply = (path: string) => ({ path, bytes_base64: btoa(kFixture), pages: [kPage] });

beforeEach(() => {
  signingStore.set(initialSigningState);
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
    expect(activeWorkspace().pdf?.sha256).toBe(createHash("sha256").update(kFixture).digest("hex"));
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
    ["switched to another", (other: string) => workspaces.activate(other)],
    ["closed", () => workspaces.remove(activeWorkspaceKey()!)],
    ["reloaded with other bytes of the same path", () => workspaces.loadPdf({ ...activeWorkspace().pdf!, bytes: new Uint8Array(4) })],
  ])("the hash is dropped when its workspace is %s before it lands", async (_, meanwhile) => {
    recordCalls((call) => reply(String(call.args.path)));
    await openDocument("/b/b.pdf");
    const other = activeWorkspaceKey()!;
    const otherHash = activeWorkspace().pdf?.sha256;
    const stop = workspacesStore.subscribe(() => {
      if (activeWorkspace().pdf?.path !== "/b/a.pdf") return;
      stop();
      meanwhile(other);
    });
    await expect(openDocument("/b/a.pdf")).resolves.toBe("loaded");
    const hashes = Object.values(workspacesStore.get().byKey).map((ws) => [ws.pdf?.path, ws.pdf?.sha256]);
    expect(hashes).toEqual(expect.arrayContaining([["/b/b.pdf", otherHash]]));
    expect(hashes.filter(([path]) => path === "/b/a.pdf").every(([, hash]) => hash === undefined)).toBe(true);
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

describe("signing state across opens", () => {
  const field = { id: "f1", page: 0, fraction: { x: 0, y: 0, w: 0.1, h: 0.1 }, state: "signed" as const };
  const afterSignature = {
    ...initialSigningState,
    notice: { kind: "success" as const, outputPath: "/b/a.pdf", achievedLevel: "B-B", timestampDegraded: null },
    lastOutputPath: "/b/a.pdf",
    needsLockoutConfirm: true,
    writtenPaths: ["/b/a.pdf"],
  };

  test("a loaded document resets the page-wide signing state; another workspace keeps its signed output", async () => {
    recordCalls((call) => reply(String(call.args.path)));
    await openDocument("/b/a.pdf");
    const signedKey = activeWorkspaceKey()!;
    workspaces.addField(field);
    workspaces.recordSignature(signedKey, "f1", "/b/a_imzali.pdf");
    signingStore.set(afterSignature);
    await openDocument("/b/b.pdf");
    expect(signingStore.get()).toMatchObject({ notice: null, lastOutputPath: null, needsLockoutConfirm: false, writtenPaths: ["/b/a.pdf"] });
    expect(workspacesStore.get().byKey[signedKey]?.signedOutputPath).toBe("/b/a_imzali.pdf");
  });

  test("the tab of a path a signature wrote is reloaded in place; any other open tab is only shown", async () => {
    let bytes = "%PDF-1.7 unsigned";
    recordCalls((call) => ({ ...reply(String(call.args.path)), bytes_base64: btoa(bytes) }));
    await openDocument("/b/a.pdf");
    const key = activeWorkspaceKey()!;
    workspaces.addField(field);
    workspaces.recordSignature(key, "f1", "/b/a.pdf");
    const unsignedHash = activeWorkspace().pdf?.sha256;
    await openDocument("/b/b.pdf");
    signingStore.set({ ...afterSignature, writtenPaths: [] });

    bytes = "%PDF-1.7 signed over the source";
    await openDocument("/b/a.pdf");
    expect(tabKey(navigationStore.get().view)).toBe(`doc:${key}`);
    expect(signingStore.get().notice).not.toBeNull();
    expect(workspacesStore.get().byKey[key]).toMatchObject({ signedOutputPath: "/b/a.pdf", pdf: { sha256: unsignedHash } });

    signingStore.set(afterSignature);
    await openDocument("/b/a.pdf");
    const ws = workspacesStore.get().byKey[key]!;
    expect(activeWorkspaceKey()).toBe(key);
    expect(new TextDecoder().decode(ws.pdf?.bytes)).toBe("%PDF-1.7 signed over the source");
    expect(ws).toMatchObject({ fields: [], signedOutputPath: null });
    expect(ws.pdf?.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(ws.pdf?.sha256).not.toBe(unsignedHash);
    expect(signingStore.get()).toMatchObject({ notice: null, lastOutputPath: null });
    expect(navigationStore.get().tabs).toHaveLength(3);
  });
});

import { beforeEach, describe, expect, test } from "vitest";
import { activeWorkspace, workspaces, workspacesStore, type OpenedPdf } from "./workspaceStore";

const page = { geom: { wm: 595, hm: 842, rotate: 0, llx: 0, lly: 0 }, baseWidth: 595, baseHeight: 842 };
const threePages: OpenedPdf = { path: "/b/uc.pdf", bytes: new Uint8Array([1]), pages: [page, page, page] };

beforeEach(() => workspacesStore.set({ order: [], byKey: {}, active: null }));

describe("clamps", () => {
  test.each([
    [0.05, 0.1],
    [10, 8],
    [1.5, 1.5],
  ])("zoom %f is set as %f", (z, expected) => {
    workspaces.create();
    workspaces.setZoom(z);
    expect(activeWorkspace().zoom).toBe(expected);
  });

  test.each([
    [2.7, 2],
    [-1, 0],
    [9, 2],
    [1, 1],
  ])("page %f of three gives %i", (n, expected) => {
    workspaces.create();
    workspaces.loadPdf(threePages);
    workspaces.setCurrentPage(n);
    expect(activeWorkspace().currentPage).toBe(expected);
  });

  test("without a PDF the current page stays 0 and nothing is written", () => {
    workspaces.create();
    const before = workspacesStore.get();
    workspaces.setCurrentPage(2);
    expect(workspacesStore.get()).toBe(before);
  });
});

describe("workspaces", () => {
  test("a write with none active makes a new doc workspace; removing the active one activates the last", () => {
    workspaces.setOpenError("Dosya bulunamadı.");
    const [first] = workspaces.keys();
    expect(first).toMatch(/^doc-\d+$/);
    const second = workspaces.create();
    workspaces.ensureAndActivate("__verify__");
    workspaces.remove("__verify__");
    expect(workspacesStore.get().active).toBe(second);
    workspaces.activate("missing");
    expect(workspacesStore.get().active).toBe(second);
  });

  test("the hash lands only on the workspace still showing that path", () => {
    workspaces.create();
    workspaces.loadPdf(threePages);
    workspaces.setHash("/b/baska.pdf", "ab");
    expect(activeWorkspace().pdf?.sha256).toBeUndefined();
    workspaces.setHash("/b/uc.pdf", "ab");
    expect(activeWorkspace().pdf?.sha256).toBe("ab");
  });

  test("removing the selected field clears the selection; a field's id never changes", () => {
    workspaces.create();
    const field = { id: "f1", page: 0, fraction: { x: 0, y: 0, w: 0.2, h: 0.1 }, state: "empty", level: "B-B" } as const;
    workspaces.addField(field);
    expect(activeWorkspace().selectedId).toBe("f1");
    workspaces.updateField("f1", { id: "other", state: "signed" } as never);
    expect(activeWorkspace().fields[0]).toMatchObject({ id: "f1", state: "signed" });
    workspaces.removeField("f1");
    expect(activeWorkspace()).toMatchObject({ fields: [], selectedId: null });
  });
});

import { beforeEach, describe, expect, test } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { bulkStore, initialBulkState, resetBulk, setPendingTemplate, type BulkState, type BulkTemplate, type ScannedDoc } from "./bulkState";
import { checkBulkListAge, kIdleFreezeMs, kListLifetimeMs, loadBulkTemplates, previewSize, stepBlockReason, withScanResult } from "./bulkWizard";
import { defaultMirrorFolderName, outputPlacementArg } from "./outputPlacement";

const doc = (path: string, readable = true): ScannedDoc => ({
  path,
  name: path.split("/").pop() ?? path,
  size_bytes: 1,
  page_count: 1,
  readable,
  encrypted: false,
  title: null,
});
const at = new Date(2026, 2, 4, 9, 7); // 4 March 2026, 09:07 local
const template: BulkTemplate = {
  id: "t1",
  name: "Sözleşme",
  pages: [{ page: 0, w: 600, h: 800 }],
  slots: [{ slot_id: "s1", role_name: "Müdür", page: 0, rect_fraction: { x: 0, y: 0, w: 0.25, h: 0.1 }, appearance: { text_lines: [] } as never }],
};

beforeEach(resetBulk);

describe("defaultMirrorFolderName", () => {
  test.each([
    ["with a common parent", [doc("/h/u/Sözleşmeler/a.pdf"), doc("/h/u/Sözleşmeler/x/b.pdf")], "Sözleşmeler_imzali_20260304_0907"],
    ["without one", [doc("/u/a.pdf"), doc("/v/b.pdf")], "imzali_20260304_0907"],
    ["without documents", [], "imzali_20260304_0907"],
  ])("%s", (_, docs, name) => {
    expect(defaultMirrorFolderName(docs, at)).toBe(name);
  });
});

describe("outputPlacementArg", () => {
  const docs = [doc("/h/arsiv/a.pdf")];
  test.each([
    ["nested", { outputPlacement: "nested_folder" }, { kind: "nested_folder" }],
    ["same folder ignores a name", { outputPlacement: "same_folder", mirrorFolderName: "x" }, { kind: "same_folder" }],
    ["a typed name is trimmed", { outputPlacement: "mirrored_root", mirrorFolderName: "  Ekim imzalı " }, { kind: "mirrored_root", folder_name: "Ekim imzalı" }],
    ["an empty name is the default at that moment", { outputPlacement: "mirrored_root", mirrorFolderName: "   " }, { kind: "mirrored_root", folder_name: "arsiv_imzali_20260304_0907" }],
  ] as [string, Partial<BulkState>, unknown][])("%s", (_, changes, expected) => {
    expect(outputPlacementArg({ ...initialBulkState, docs, ...changes }, at)).toEqual(expected);
  });
});

describe("a scan's result", () => {
  test("keeps the ticks and added times of documents seen before; new readable ones are ticked now", () => {
    const before = { ...initialBulkState, docs: [doc("/a/1.pdf"), doc("/a/2.pdf")], selected: { "/a/1.pdf": true, "/a/2.pdf": false }, addedAt: { "/a/1.pdf": 5 }, listCreatedAt: 5 };
    const after = withScanResult(before, [doc("/a/2.pdf"), doc("/a/1.pdf"), doc("/a/3.pdf"), doc("/a/4.pdf", false)], 900);
    expect(after.selected).toEqual({ "/a/2.pdf": false, "/a/1.pdf": true, "/a/3.pdf": true, "/a/4.pdf": false });
    expect(after.addedAt).toEqual({ "/a/1.pdf": 5, "/a/3.pdf": 900 });
    expect([after.listCreatedAt, after.lastActivityAt]).toEqual([5, 900]);
  });

  test("renews a seeded mirror name but never a typed one", () => {
    const seeded = { ...initialBulkState, outputPlacement: "mirrored_root" as const, mirrorFolderName: "eski_imzali_20250101_0000", mirrorNameAutoSeeded: true };
    const now = at.getTime();
    expect(withScanResult(seeded, [doc("/h/yeni/a.pdf")], now).mirrorFolderName).toBe("yeni_imzali_20260304_0907");
    expect(withScanResult({ ...seeded, mirrorNameAutoSeeded: false }, [doc("/h/yeni/a.pdf")], now).mirrorFolderName).toBe("eski_imzali_20250101_0000");
  });

  test("with nothing ticked has no list age", () => {
    expect(withScanResult({ ...initialBulkState, listCreatedAt: 5 }, [doc("/a/1.pdf", false)], 900).listCreatedAt).toBeNull();
  });
});

describe("stepBlockReason", () => {
  const ticked = { docs: [doc("/a/1.pdf")], selected: { "/a/1.pdf": true } };
  test.each([
    ["step 1 without a ticked readable document", { step: 1, docs: [doc("/a/1.pdf", false)], selected: { "/a/1.pdf": true } }, "En az bir belge seçin."],
    ["step 1 with one", { step: 1, ...ticked }, null],
    ["step 2 without a template, even without a role", { step: 2, ...ticked }, "Bir şablon seçin."],
    ["step 2 with a template the list no longer holds", { step: 2, ...ticked, templateId: "gone", roleName: "Müdür" }, "Bir şablon seçin."],
    ["step 2 without a role", { step: 2, ...ticked, templates: [template], templateId: "t1" }, "İmzalayacağınız rolü seçin."],
    ["step 2 complete", { step: 2, ...ticked, templates: [template], templateId: "t1", roleName: "Müdür" }, null],
    ["step 3 is never blocked here", { step: 3 }, null],
  ] as [string, Partial<BulkState>, string | null][])("%s", (_, changes, reason) => {
    expect(stepBlockReason({ ...initialBulkState, ...changes })).toBe(reason);
  });
});

describe("checkBulkListAge", () => {
  const list = { docs: [doc("/a/1.pdf")], selected: { "/a/1.pdf": true } };
  test.each([
    ["idle 30 minutes freezes", { ...list, listCreatedAt: 0, lastActivityAt: 0 }, kIdleFreezeMs, "frozen"],
    ["idle a minute less does nothing", { ...list, listCreatedAt: 0, lastActivityAt: 0 }, kIdleFreezeMs - 60_000, "kept"],
    ["8 hours after the list began resets even when active", { ...list, listCreatedAt: 0, lastActivityAt: kListLifetimeMs - 1 }, kListLifetimeMs, "reset"],
    ["nothing ticked: no freeze", { docs: list.docs, selected: {}, listCreatedAt: 0, lastActivityAt: 0 }, kListLifetimeMs, "kept"],
    ["a run in progress: no freeze", { ...list, listCreatedAt: 0, lastActivityAt: 0, signing: true }, kListLifetimeMs, "kept"],
  ] as [string, Partial<BulkState>, number, string][])("%s", (_, changes, now, outcome) => {
    bulkStore.set({ ...initialBulkState, ...changes });
    checkBulkListAge(now);
    const s = bulkStore.get();
    expect(s.docs.length === 0 ? "reset" : s.listInactive ? "frozen" : "kept").toBe(outcome);
  });
});

describe("the template list", () => {
  test("chooses a pending template that the list holds and clears the role; a failure empties the list", async () => {
    recordCalls(() => [template]);
    bulkStore.set({ ...bulkStore.get(), templateId: "x", roleName: "Müdür" });
    setPendingTemplate("t1");
    await loadBulkTemplates();
    expect(bulkStore.get()).toMatchObject({ templateId: "t1", roleName: null, pendingTemplateId: null, templates: [template] });

    setPendingTemplate("yok");
    bulkStore.set({ ...bulkStore.get(), roleName: "Müdür" });
    await loadBulkTemplates();
    expect(bulkStore.get()).toMatchObject({ templateId: "t1", roleName: "Müdür", pendingTemplateId: null });

    const { Rejection } = await import("../../test-support/wire");
    recordCalls(() => new Rejection(""));
    await loadBulkTemplates();
    expect(bulkStore.get()).toMatchObject({ templates: [], templatesError: "Şablonlar okunamadı. Tekrar deneyin." });
  });
});

test.each([
  ["a sized slot", template.slots[0]!, { widthPt: 150, heightPt: 80 }],
  ["a slot without a size on a page without one", { ...template.slots[0]!, rect_fraction: undefined, page: 3 }, { widthPt: 180, heightPt: 64 }],
])("previewSize of %s", (_, slot, size) => {
  expect(previewSize(template, slot)).toEqual(size);
});

test("a slot without a size on a template without pages is 179 × 67 points", () => {
  expect(previewSize({ ...template, pages: [] }, { ...template.slots[0]!, rect_fraction: undefined })).toEqual({ widthPt: 179, heightPt: 67 });
});

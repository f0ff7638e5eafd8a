import { beforeEach, describe, expect, test } from "vitest";
import { importDecisionTexts } from "./importDecisionTexts";
import { buildTemplateRecord, templateEditor, templateEditorStore } from "./templateEditorStore";
import type { Person, TemplateRecord } from "./templateRecord";
import { defaultSlotPolicy } from "./slotValues";

const rect = { x: 0.1, y: 0.1, w: 0.2, h: 0.1 };
const state = () => templateEditorStore.get();

beforeEach(() => templateEditor.reset());

function stored(overrides: Partial<TemplateRecord> = {}): TemplateRecord {
  return {
    schema_version: 1,
    kind: "kalvex.template",
    id: "T1",
    name: "Fatura",
    source_ref: { file_name: "fatura.pdf", sha256: "ab".repeat(32) },
    pages: [{ page: 0, w: 600, h: 800, rotate: 0, llx: 0, lly: 0 }],
    slots: [],
    created_at: "2026-01-01T00:00:00Z",
    updated_at: "2026-01-02T00:00:00Z",
    ...overrides,
  };
}

describe("slots", () => {
  test("role names follow the count, so a delete can repeat a name", () => {
    const first = templateEditor.addSlot(0, rect);
    templateEditor.addSlot(0, rect);
    templateEditor.removeSlot(first.slot_id);
    templateEditor.addSlot(1, rect);
    expect(state().slots.map((s) => s.role_name)).toEqual(["Rol 2", "Rol 2"]);
    expect(state().selectedSlotId).toBe(state().slots[1]!.slot_id);
    expect(state().sidebarOpen).toBe(true);
  });

  test("the 4th, 10th and 16th slot take the palette's 4th colour", () => {
    for (let i = 0; i < 16; i += 1) templateEditor.addSlot(0, rect);
    expect([3, 9, 15].map((i) => state().slots[i]!.color)).toEqual(["#cc2200", "#cc2200", "#cc2200"]);
    expect(state().slots[6]!.color).toBe("#1a73e8");
  });

  test("an update never changes the slot id and leaves other slots as they were", () => {
    const a = templateEditor.addSlot(0, rect);
    const b = templateEditor.addSlot(0, rect);
    const before = state().slots[1];
    templateEditor.updateSlot(a.slot_id, { slot_id: "X", role_name: "Onay" });
    expect(state().slots[0]).toMatchObject({ slot_id: a.slot_id, role_name: "Onay" });
    expect(state().slots[1]).toBe(before);
    expect(b.slot_id).not.toBe(a.slot_id);
  });

  test("assigning a person copies its appearance deeply; an own edit unlinks, a colour edit does not", () => {
    const slot = templateEditor.addSlot(0, rect);
    const person: Person = {
      schema_version: 1,
      kind: "kalvex.person",
      role_id: "P1",
      role_name: "Müdür",
      appearance: defaultSlotPolicy(),
      default_color: "#2e7d32",
      created_at: "",
      updated_at: "",
    };
    templateEditor.assignPerson(slot.slot_id, person);
    const linked = state().slots[0]!;
    expect(linked).toMatchObject({ role_name: "Müdür", color: "#2e7d32", person_ref: "P1" });
    expect(linked.appearance).toEqual(person.appearance);
    person.appearance.text_lines[0]!.enabled = false;
    expect(linked.appearance.text_lines[0]!.enabled).toBe(true);

    templateEditor.updateSlot(slot.slot_id, { color: "#000000" });
    expect(state().slots[0]!.person_ref).toBe("P1");
    templateEditor.updateSlotUnlinked(slot.slot_id, { role_name: "Başka" });
    expect(state().slots[0]).not.toHaveProperty("person_ref");
  });

  test("selecting opens the panel; clearing keeps it; removing the selected slot clears the selection", () => {
    const slot = templateEditor.addSlot(0, rect);
    templateEditor.selectSlot(null);
    expect(state()).toMatchObject({ selectedSlotId: null, sidebarOpen: true });
    templateEditor.selectSlot(slot.slot_id);
    templateEditor.removeSlot(slot.slot_id);
    expect(state().selectedSlotId).toBeNull();
  });
});

describe("loading and the saved record", () => {
  test.each([
    ["with slots opens the panel", 1, false, true],
    ["without slots leaves a closed panel closed", 0, false, false],
    ["without slots leaves an open panel open", 0, true, true],
  ])("a template %s", (_, slotCount, openBefore, openAfter) => {
    templateEditorStore.set({ ...state(), sidebarOpen: openBefore, selectedSlotId: "old" });
    const slots = Array.from({ length: slotCount }, () => ({
      slot_id: "S",
      role_name: "R",
      page: 0,
      rect_fraction: rect,
      appearance: defaultSlotPolicy(),
      color: "#1a73e8",
    }));
    templateEditor.loadTemplate(stored({ slots, default_level: "B-LT" }));
    expect(state()).toMatchObject({ sidebarOpen: openAfter, selectedSlotId: null, defaultLevel: "B-LT", defaultTsaId: null });
  });

  test("a re-save without its PDF keeps the source reference and unknown keys; empty defaults are removed", () => {
    templateEditor.loadTemplate(stored({ default_level: "B-T", default_tsa_id: "tsa-1", future_key: { a: 1 } }));
    templateEditor.setName("Fatura 2");
    templateEditor.setDefaultLevel(null);
    templateEditor.setDefaultTsaId(null);
    const record = buildTemplateRecord(state());
    expect(record).toMatchObject({
      id: "T1",
      name: "Fatura 2",
      source_ref: { file_name: "fatura.pdf" },
      future_key: { a: 1 },
      pages: stored().pages,
      created_at: "2026-01-01T00:00:00Z",
      updated_at: "2026-01-01T00:00:00Z",
    });
    expect(record).not.toHaveProperty("default_level");
    expect(record).not.toHaveProperty("default_tsa_id");
  });

  test("an open PDF sets the pages and the source reference", () => {
    templateEditor.loadTemplate(stored());
    templateEditor.setDefaultLevel("B-LTA");
    const pages = [{ page: 0, w: 595, h: 842, rotate: 90, llx: 0, lly: 0 }];
    const record = buildTemplateRecord(state(), pages, { file_name: "yeni.pdf" });
    expect(record).toMatchObject({ pages, source_ref: { file_name: "yeni.pdf" }, default_level: "B-LTA" });
    expect(record.source_ref).not.toHaveProperty("sha256");
  });

  test("a template never saved goes out with an empty id and no source reference", () => {
    templateEditor.addSlot(0, rect);
    const record = buildTemplateRecord(state());
    expect(record).toMatchObject({ schema_version: 1, kind: "kalvex.template", id: "", name: "Yeni Şablon", pages: [] });
    expect(record).not.toHaveProperty("source_ref");
    expect(record).not.toHaveProperty("loaded");
  });
});

describe("import outcome", () => {
  test.each([
    ["imported-new", "Şablon içe aktarıldı"],
    ["skipped-identical", "Şablon zaten mevcut (birebir aynı) — atlandı"],
    ["imported-as-copy", "Şablon kopya olarak içe aktarıldı"],
    ["overwritten", "Şablonun üzerine yazıldı"],
    ["skipped", "İçe aktarma atlandı"],
    ["toString", "İçe aktarma tamamlandı"],
    [undefined, "İçe aktarma tamamlandı"],
  ])("%s", (decision, text) => expect(importDecisionTexts(decision)).toBe(text));
});

// The template being edited: its slots, defaults and the panel's selection.
import { createStore, useStore } from "../lib/store";
import type { SignatureLevel, FractionRect } from "../viewer/workspaceStore";
import { defaultSlotPolicy, kSchemaVersion, kTemplateKind, newSlotId, paletteColor } from "./slotValues";
import type { Person, Slot, SourceRef, TemplatePage, TemplateRecord } from "./templateRecord";

export interface TemplateEditorState {
  templateId: string;
  name: string;
  createdAt: string;
  pages: TemplatePage[];
  slots: Slot[];
  defaultLevel: SignatureLevel | null;
  defaultTsaId: string | null;
  selectedSlotId: string | null;
  sidebarOpen: boolean;
  // The record as last loaded: a save starts from it, so keys the editor does
  // not hold go back to the store unchanged.
  loaded: TemplateRecord | null;
}

export const kNewTemplateName = "Yeni Şablon";

export function initialTemplateEditorState(): TemplateEditorState {
  return {
    templateId: "",
    name: kNewTemplateName,
    createdAt: "",
    pages: [],
    slots: [],
    defaultLevel: null,
    defaultTsaId: null,
    selectedSlotId: null,
    sidebarOpen: false,
    loaded: null,
  };
}

export const templateEditorStore = createStore<TemplateEditorState>(initialTemplateEditorState());

export function useTemplateEditor(): TemplateEditorState {
  return useStore(templateEditorStore);
}

function apply(change: (state: TemplateEditorState) => TemplateEditorState): void {
  templateEditorStore.set(change(templateEditorStore.get()));
}

function withSlot(state: TemplateEditorState, slotId: string, change: (slot: Slot) => Slot): TemplateEditorState {
  if (!state.slots.some((s) => s.slot_id === slotId)) return state;
  return { ...state, slots: state.slots.map((s) => (s.slot_id === slotId ? { ...change(s), slot_id: slotId } : s)) };
}

function withoutPersonRef(slot: Slot): Slot {
  const { person_ref: _dropped, ...rest } = slot;
  return rest;
}

export const templateEditor = {
  setName: (name: string) => apply((s) => (s.name === name ? s : { ...s, name })),
  addSlot(page: number, rect: FractionRect): Slot {
    const state = templateEditorStore.get();
    const slot: Slot = {
      slot_id: newSlotId(),
      role_name: `Rol ${state.slots.length + 1}`,
      page,
      rect_fraction: rect,
      appearance: defaultSlotPolicy(),
      color: paletteColor(state.slots.length),
    };
    templateEditorStore.set({ ...state, slots: [...state.slots, slot], selectedSlotId: slot.slot_id, sidebarOpen: true });
    return slot;
  },
  updateSlot: (slotId: string, changes: Partial<Slot>) => apply((s) => withSlot(s, slotId, (slot) => ({ ...slot, ...changes }))),
  // A change of the role name or the appearance makes the slot its own copy.
  updateSlotUnlinked: (slotId: string, changes: Partial<Slot>) =>
    apply((s) => withSlot(s, slotId, (slot) => withoutPersonRef({ ...slot, ...changes }))),
  removeSlot: (slotId: string) =>
    apply((s) => {
      if (!s.slots.some((slot) => slot.slot_id === slotId)) return s;
      const slots = s.slots.filter((slot) => slot.slot_id !== slotId);
      return { ...s, slots, selectedSlotId: s.selectedSlotId === slotId ? null : s.selectedSlotId };
    }),
  selectSlot: (slotId: string | null) =>
    apply((s) => {
      if (s.selectedSlotId === slotId && (slotId === null || s.sidebarOpen)) return s;
      return { ...s, selectedSlotId: slotId, sidebarOpen: slotId === null ? s.sidebarOpen : true };
    }),
  assignPerson: (slotId: string, person: Person) =>
    templateEditor.updateSlot(slotId, {
      role_name: person.role_name,
      appearance: structuredClone(person.appearance),
      color: person.default_color,
      person_ref: person.role_id,
    }),
  unlinkPerson: (slotId: string) => apply((s) => withSlot(s, slotId, withoutPersonRef)),
  loadTemplate: (record: TemplateRecord) =>
    apply((s) => ({
      ...s,
      templateId: record.id,
      name: record.name,
      createdAt: record.created_at,
      pages: record.pages,
      slots: record.slots,
      defaultLevel: record.default_level ?? null,
      defaultTsaId: record.default_tsa_id ?? null,
      selectedSlotId: null,
      sidebarOpen: record.slots.length > 0 ? true : s.sidebarOpen,
      loaded: record,
    })),
  setDefaultLevel: (level: SignatureLevel | null) => apply((s) => (s.defaultLevel === level ? s : { ...s, defaultLevel: level })),
  setDefaultTsaId: (id: string | null) => apply((s) => (s.defaultTsaId === id ? s : { ...s, defaultTsaId: id })),
  reset: () => templateEditorStore.set(initialTemplateEditorState()),
};

// The record to save. It starts from the template as loaded; the editor's
// fields replace theirs, a given source reference replaces the stored one,
// and defaults left empty are removed.
export function buildTemplateRecord(state: TemplateEditorState, pages?: TemplatePage[], sourceRef?: SourceRef): TemplateRecord {
  const record: TemplateRecord = {
    ...(state.loaded ?? {}),
    schema_version: kSchemaVersion,
    kind: kTemplateKind,
    id: state.templateId,
    name: state.name,
    pages: pages ?? state.pages,
    slots: state.slots,
    created_at: state.createdAt,
    updated_at: state.createdAt,
  };
  if (sourceRef) record.source_ref = sourceRef;
  if (state.defaultLevel) record.default_level = state.defaultLevel;
  else delete record.default_level;
  if (state.defaultTsaId) record.default_tsa_id = state.defaultTsaId;
  else delete record.default_tsa_id;
  return record;
}

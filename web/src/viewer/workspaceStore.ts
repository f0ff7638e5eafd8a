// Document workspaces by key, in creation order, with at most one active.
// Every viewer, toolbar and placement read and write goes to the active one.
import { createStore, useStore } from "../lib/store";

export interface PageGeom {
  wm: number;
  hm: number;
  rotate: number;
  llx: number;
  lly: number;
}

export interface PdfPageInfo {
  geom: PageGeom;
  baseWidth: number;
  baseHeight: number;
}

export interface OpenedPdf {
  path: string;
  bytes: Uint8Array;
  pages: PdfPageInfo[];
  sha256?: string;
}

export interface FractionRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type SignatureLevel = "B-B" | "B-T" | "B-LT" | "B-LTA";

export interface SignatureField {
  id: string;
  page: number;
  fraction: FractionRect;
  state: "empty" | "signed" | "locked" | "form";
  level?: SignatureLevel;
  label?: string;
}

export interface TextLine {
  key: string;
  source: "from-cert" | "custom";
  custom_value?: string;
  enabled: boolean;
}

export interface AppearancePolicy {
  title?: string;
  heading?: string;
  text_lines: TextLine[];
  layout: string;
  image_ref?: string;
  image_ratio: number;
  border: boolean;
  show_emblem?: boolean; // true when absent
  font_pt?: number;
  show_legal_note?: boolean; // true when absent
}

export interface DocumentWorkspace {
  pdf: OpenedPdf | null;
  fields: SignatureField[];
  selectedId: string | null;
  policy: AppearancePolicy;
  previewPng: string | null;
  viewMode: "continuous" | "single";
  zoom: number;
  currentPage: number;
  fitMode: "width" | "height" | null;
  openError: string | null;
  // The output a signature of this document wrote: until the workspace loads
  // a PDF again, a further signature needs that output opened first.
  signedOutputPath: string | null;
}

export const kMinZoom = 0.1;
export const kMaxZoom = 8;
export const kTemplateWorkspace = "__template-editor__";
export const kVerifyWorkspace = "__verify__";

export const kInitialWorkspace: DocumentWorkspace = {
  pdf: null,
  fields: [],
  selectedId: null,
  policy: {
    text_lines: [],
    layout: "image-left",
    image_ratio: 40,
    border: true,
    show_emblem: true,
    show_legal_note: true,
  },
  previewPng: null,
  viewMode: "continuous",
  zoom: 1,
  currentPage: 0,
  fitMode: null,
  openError: null,
  signedOutputPath: null,
};

interface Workspaces {
  order: string[];
  byKey: Record<string, DocumentWorkspace>;
  active: string | null;
}

export const workspacesStore = createStore<Workspaces>({ order: [], byKey: {}, active: null });
let docCounter = 1;

export function clampZoom(z: number): number {
  return Math.min(kMaxZoom, Math.max(kMinZoom, z));
}

function withKey(state: Workspaces, key: string, value: DocumentWorkspace): Workspaces {
  const order = key in state.byKey ? state.order : [...state.order, key];
  return { order, byKey: { ...state.byKey, [key]: value }, active: key };
}

function newDocKey(): string {
  return `doc-${docCounter++}`;
}

export const activeWorkspaceKey = (): string | null => workspacesStore.get().active;

export function activeWorkspace(): DocumentWorkspace {
  const state = workspacesStore.get();
  return (state.active !== null && state.byKey[state.active]) || kInitialWorkspace;
}

export function useActiveWorkspace(): DocumentWorkspace {
  useStore(workspacesStore);
  return activeWorkspace();
}

// Replaces the active workspace's value, making a workspace when none is active.
export function writeWorkspace(value: DocumentWorkspace): void {
  const state = workspacesStore.get();
  if (state.active === null) {
    workspacesStore.set(withKey(state, newDocKey(), value));
    return;
  }
  if (state.byKey[state.active] === value) return;
  workspacesStore.set({ ...state, byKey: { ...state.byKey, [state.active]: value } });
}

function change(update: (ws: DocumentWorkspace) => DocumentWorkspace): void {
  const before = activeWorkspace();
  const after = update(before);
  if (after !== before) writeWorkspace(after);
}

function patch(changes: Partial<DocumentWorkspace>): void {
  change((ws) => {
    const same = (Object.keys(changes) as (keyof DocumentWorkspace)[]).every((k) => Object.is(ws[k], changes[k]));
    return same ? ws : { ...ws, ...changes };
  });
}

export const workspaces = {
  create(): string {
    const key = newDocKey();
    workspacesStore.set(withKey(workspacesStore.get(), key, kInitialWorkspace));
    return key;
  },
  ensureAndActivate(key: string): void {
    const state = workspacesStore.get();
    if (key in state.byKey) workspaces.activate(key);
    else workspacesStore.set(withKey(state, key, kInitialWorkspace));
  },
  activate(key: string | null): void {
    const state = workspacesStore.get();
    if (key !== null && !(key in state.byKey)) return;
    if (state.active !== key) workspacesStore.set({ ...state, active: key });
  },
  keys: (): string[] => workspacesStore.get().order,
  remove(key: string): void {
    const state = workspacesStore.get();
    if (!(key in state.byKey)) return;
    const order = state.order.filter((k) => k !== key);
    const byKey = { ...state.byKey };
    delete byKey[key];
    const active = state.active === key ? (order[order.length - 1] ?? null) : state.active;
    workspacesStore.set({ order, byKey, active });
  },
  loadPdf: (pdf: OpenedPdf) =>
    change((ws) => ({
      ...ws,
      pdf,
      fields: [],
      selectedId: null,
      currentPage: 0,
      previewPng: null,
      openError: null,
      signedOutputPath: null,
    })),
  setOpenError: (text: string | null) => patch({ openError: text }),
  setHash(path: string, hash: string): void {
    change((ws) => (ws.pdf && ws.pdf.path === path && ws.pdf.sha256 !== hash ? { ...ws, pdf: { ...ws.pdf, sha256: hash } } : ws));
  },
  addField: (field: SignatureField) =>
    change((ws) => ({ ...ws, fields: [...ws.fields, field], selectedId: field.id })),
  updateField(id: string, changes: Partial<Omit<SignatureField, "id">>): void {
    change((ws) => {
      if (!ws.fields.some((f) => f.id === id)) return ws;
      return { ...ws, fields: ws.fields.map((f) => (f.id === id ? { ...f, ...changes, id } : f)) };
    });
  },
  removeField(id: string): void {
    change((ws) => {
      if (!ws.fields.some((f) => f.id === id)) return ws;
      const fields = ws.fields.filter((f) => f.id !== id);
      return { ...ws, fields, selectedId: ws.selectedId === id ? null : ws.selectedId };
    });
  },
  // A signature of the workspace `key` was written: its field is signed there,
  // whichever workspace is active now. Nothing when the workspace is gone.
  recordSignature(key: string, fieldId: string, outputPath: string): void {
    const state = workspacesStore.get();
    const ws = state.byKey[key];
    if (!ws) return;
    const fields = ws.fields.map((f) => (f.id === fieldId ? { ...f, state: "signed" as const } : f));
    workspacesStore.set({ ...state, byKey: { ...state.byKey, [key]: { ...ws, fields, signedOutputPath: outputPath } } });
  },
  selectField: (id: string | null) => patch({ selectedId: id }),
  setPolicy: (policy: AppearancePolicy) => patch({ policy }),
  setPreview: (png: string | null) => patch({ previewPng: png }),
  setZoom(z: number): void {
    if (Number.isFinite(z)) patch({ zoom: clampZoom(z) });
  },
  setViewMode: (mode: DocumentWorkspace["viewMode"]) => patch({ viewMode: mode }),
  setCurrentPage(n: number): void {
    const count = activeWorkspace().pdf?.pages.length ?? 0;
    if (count === 0 || !Number.isFinite(n)) return;
    patch({ currentPage: Math.min(count - 1, Math.max(0, Math.trunc(n))) });
  },
  setFitMode: (mode: "width" | "height") => patch({ fitMode: mode }),
  clearFitMode: () => patch({ fitMode: null }),
};

// The bulk signing wizard's state: one store for the documents, the
// template and role, the run and its result. The PIN is held here only while
// its dialog is up and is emptied when an attempt starts.
import { createStore } from "../lib/store";
import type { AppearancePolicy, FractionRect, SignatureLevel } from "../viewer/workspaceStore";

export interface ScannedDoc {
  path: string;
  name: string;
  size_bytes: number;
  page_count: number | null;
  readable: boolean;
  encrypted: boolean;
  title: string | null;
}

export interface TemplateSlot {
  slot_id: string;
  role_name: string;
  page: number;
  rect_fraction?: Partial<FractionRect>;
  appearance: AppearancePolicy;
}

export interface BulkTemplate {
  id: string;
  name: string;
  pages: { page: number; w?: number; h?: number }[];
  slots: TemplateSlot[];
}

export type OverwritePolicy = "suffix" | "skip" | "overwrite";
export type PlacementKind = "nested_folder" | "mirrored_root" | "same_folder";
export type PinGate = "ok" | "warn_low" | "hard_stop_final_try" | "locked_refuse" | (string & {});
export type RunPhase = "cert_check" | "pin_check" | "signing";
export type CertRiskKind = "disabled" | "unverifiable";

export type ResultRow =
  | { index: number; name: string; status: "ok"; output: string; tookMs: number; level: string }
  | { index: number; name: string; status: "failed"; code: string; reason: string }
  | { index: number; name: string; status: "skipped"; reason: string };

export interface BulkState {
  step: 1 | 2 | 3 | 4;
  scanning: boolean;
  docs: ScannedDoc[];
  selected: Record<string, boolean>;
  addedAt: Record<string, number>;
  listCreatedAt: number | null;
  lastActivityAt: number;
  listInactive: boolean;
  awaitingReverify: boolean;
  overwrite: OverwritePolicy;
  outputPlacement: PlacementKind;
  mirrorFolderName: string;
  mirrorNameAutoSeeded: boolean;
  scanError: string | null;
  templates: BulkTemplate[];
  templatesLoading: boolean;
  templatesError: string | null;
  templateId: string | null;
  roleName: string | null;
  pendingTemplateId: string | null;
  preview: string | null;
  previewing: boolean;
  previewError: string | null;
  pin: string;
  pinModalOpen: boolean;
  bulkStep: RunPhase | null;
  pinGate: PinGate | null;
  needsFinalTryConfirm: boolean;
  needsCertRiskConfirm: boolean;
  certRiskKind: CertRiskKind | null;
  level: SignatureLevel;
  signing: boolean;
  progress: { index: number; total: number; name: string } | null;
  recentTookMs: number[];
  results: ResultRow[];
  ok: number;
  failed: number;
  skipped: number;
  abortedReason: string | null;
  canceled: boolean;
  reportPath: string | null;
  errorDirs: string[];
  signError: string | null;
  signerCn: string;
  esys: string;
  signTime: string;
  runPaths: string[]; // the run's file_paths, for each row's source path
}

export const initialBulkState: BulkState = {
  step: 1,
  scanning: false,
  docs: [],
  selected: {},
  addedAt: {},
  listCreatedAt: null,
  lastActivityAt: 0,
  listInactive: false,
  awaitingReverify: false,
  overwrite: "suffix",
  outputPlacement: "nested_folder",
  mirrorFolderName: "",
  mirrorNameAutoSeeded: false,
  scanError: null,
  templates: [],
  templatesLoading: false,
  templatesError: null,
  templateId: null,
  roleName: null,
  pendingTemplateId: null,
  preview: null,
  previewing: false,
  previewError: null,
  pin: "",
  pinModalOpen: false,
  bulkStep: null,
  pinGate: null,
  needsFinalTryConfirm: false,
  needsCertRiskConfirm: false,
  certRiskKind: null,
  level: "B-B",
  signing: false,
  progress: null,
  recentTookMs: [],
  results: [],
  ok: 0,
  failed: 0,
  skipped: 0,
  abortedReason: null,
  canceled: false,
  reportPath: null,
  errorDirs: [],
  signError: null,
  signerCn: "",
  esys: "",
  signTime: "",
  runPaths: [],
};

export const bulkStore = createStore<BulkState>(initialBulkState);

export const patchBulk = (changes: Partial<BulkState>): void => bulkStore.set({ ...bulkStore.get(), ...changes });

export const resetBulk = (): void => bulkStore.set(initialBulkState);

// The template editor's way back hands over the template it saved.
export function setPendingTemplate(id: string | null): void {
  patchBulk({ pendingTemplateId: id ? id : null });
}

// The readable, ticked documents in list order: the run's file list.
export const selectedDocPaths = (s: BulkState): string[] =>
  s.docs.filter((d) => d.readable && s.selected[d.path] === true).map((d) => d.path);

export const chosenTemplate = (s: BulkState): BulkTemplate | null =>
  s.templates.find((t) => t.id === s.templateId) ?? null;

export const roleSlot = (s: BulkState): TemplateSlot | null =>
  chosenTemplate(s)?.slots.find((slot) => slot.role_name === s.roleName) ?? null;

export function templateRoles(template: BulkTemplate | null): string[] {
  return [...new Set((template?.slots ?? []).map((slot) => slot.role_name))];
}

export const rejectionText = (reason: unknown, fallback: string): string =>
  typeof reason === "string" && reason !== "" ? reason : fallback;

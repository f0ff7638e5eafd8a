// The wizard's first two steps and its frame: picking and scanning, the
// ticks, the output choices, the templates and the role preview, the step
// change and the idle freeze.
import { callCommand } from "../ipc/bridge";
import { withoutEmailLines } from "../appearance/withoutEmailLines";
import { enterSignStep } from "./bulkRun";
import {
  bulkStore,
  chosenTemplate,
  patchBulk,
  rejectionText,
  resetBulk,
  roleSlot,
  selectedDocPaths,
  type BulkState,
  type BulkTemplate,
  type OverwritePolicy,
  type PlacementKind,
  type ScannedDoc,
  type TemplateSlot,
} from "./bulkState";
import { defaultMirrorFolderName } from "./outputPlacement";

export const kIdleFreezeMs = 30 * 60 * 1000;
export const kListLifetimeMs = 8 * 60 * 60 * 1000;
export const kListCheckEveryMs = 30 * 1000;

// A counted action: the user's last activity, and for changes of the
// selection the time the selection became non-empty.
function counted(s: BulkState, now: number, selectionChanged: boolean): BulkState {
  if (!selectionChanged) return { ...s, lastActivityAt: now };
  const any = Object.values(s.selected).some(Boolean);
  return { ...s, lastActivityAt: now, listCreatedAt: any ? (s.listCreatedAt ?? now) : null };
}

const apply = (change: (s: BulkState) => BulkState) => bulkStore.set(change(bulkStore.get()));

// A seeded or empty mirror name follows the documents and the minute.
function reseeded(s: BulkState, now: number): BulkState {
  if (s.outputPlacement !== "mirrored_root" || !(s.mirrorNameAutoSeeded || s.mirrorFolderName.trim() === "")) return s;
  return { ...s, mirrorFolderName: defaultMirrorFolderName(s.docs, new Date(now)), mirrorNameAutoSeeded: true };
}

export function withScanResult(s: BulkState, docs: ScannedDoc[], now: number): BulkState {
  const selected: Record<string, boolean> = {};
  const addedAt: Record<string, number> = {};
  for (const doc of docs) {
    const ticked = s.selected[doc.path] ?? doc.readable;
    selected[doc.path] = ticked;
    if (ticked) addedAt[doc.path] = s.addedAt[doc.path] ?? now;
  }
  return reseeded(counted({ ...s, scanning: false, docs, selected, addedAt }, now, true), now);
}

export async function scanPaths(paths: string[]): Promise<void> {
  patchBulk({ scanning: true, scanError: null });
  try {
    const docs = await callCommand<ScannedDoc[]>("bulk_scan", { paths });
    apply((s) => withScanResult(s, Array.isArray(docs) ? docs : [], Date.now()));
  } catch (reason) {
    patchBulk({ scanning: false, scanError: rejectionText(reason, "Belgeler taranamadı.") });
  }
}

export async function pickAndScan(directory: boolean): Promise<void> {
  let paths: string[];
  try {
    paths = await callCommand<string[]>("bulk_pick_paths", { directory });
  } catch (reason) {
    patchBulk({ scanning: false, scanError: rejectionText(reason, "Seçim yapılamadı.") });
    return;
  }
  if (Array.isArray(paths) && paths.length > 0) await scanPaths(paths);
}

export function setDocTicked(path: string, ticked: boolean): void {
  apply((s) => {
    if (!s.docs.some((d) => d.path === path && d.readable)) return s;
    const addedAt = { ...s.addedAt };
    if (ticked) addedAt[path] = Date.now();
    else delete addedAt[path];
    return counted({ ...s, selected: { ...s.selected, [path]: ticked }, addedAt }, Date.now(), true);
  });
}

export function removeDoc(path: string): void {
  apply((s) => {
    const { [path]: _tick, ...selected } = s.selected;
    const { [path]: _added, ...addedAt } = s.addedAt;
    return counted({ ...s, docs: s.docs.filter((d) => d.path !== path), selected, addedAt }, Date.now(), true);
  });
}

export function setOutputPlacement(kind: PlacementKind): void {
  apply((s) => {
    const next = counted({ ...s, outputPlacement: kind }, Date.now(), false);
    if (kind !== "mirrored_root" || next.mirrorFolderName.trim() !== "") return next;
    return { ...next, mirrorFolderName: defaultMirrorFolderName(next.docs, new Date()), mirrorNameAutoSeeded: true };
  });
}

export function setMirrorFolderName(name: string): void {
  apply((s) => counted({ ...s, mirrorFolderName: name, mirrorNameAutoSeeded: false }, Date.now(), false));
}

export function setOverwrite(overwrite: OverwritePolicy): void {
  apply((s) => counted({ ...s, overwrite }, Date.now(), false));
}

export async function loadBulkTemplates(): Promise<void> {
  patchBulk({ templatesLoading: true, templatesError: null });
  try {
    const listed = await callCommand<BulkTemplate[]>("template_list");
    const templates = Array.isArray(listed) ? listed : [];
    apply((s) => {
      const pending = s.pendingTemplateId !== null && templates.some((t) => t.id === s.pendingTemplateId);
      return {
        ...s,
        templates,
        templatesLoading: false,
        pendingTemplateId: null,
        ...(pending ? { templateId: s.pendingTemplateId, roleName: null } : {}),
      };
    });
  } catch (reason) {
    patchBulk({
      templatesLoading: false,
      templates: [],
      pendingTemplateId: null,
      templatesError: rejectionText(reason, "Şablonlar okunamadı. Tekrar deneyin."),
    });
  }
}

export function chooseTemplate(id: string | null): void {
  apply((s) => (s.templateId === id ? s : { ...s, templateId: id, roleName: null, preview: null, previewError: null }));
}

export function chooseRole(roleName: string): void {
  apply((s) => (s.roleName === roleName ? s : { ...s, roleName, preview: null, previewError: null }));
}

// The slot's size in points, with the defaults for a slot or page without one.
export function previewSize(template: BulkTemplate, slot: TemplateSlot) {
  const page = template.pages.find((p) => p.page === slot.page) ?? template.pages[0];
  const side = (fraction: number | undefined, fallbackFraction: number, pageSide: number | undefined, fallbackSide: number) =>
    Math.max(1, Math.round((fraction ?? fallbackFraction) * (pageSide ?? fallbackSide)));
  return {
    widthPt: side(slot.rect_fraction?.w, 0.3, page?.w, 595),
    heightPt: side(slot.rect_fraction?.h, 0.08, page?.h, 842),
  };
}

export async function previewRole(): Promise<void> {
  const s = bulkStore.get();
  const template = chosenTemplate(s);
  const slot = roleSlot(s);
  if (!template || !slot) return;
  const asked = { templateId: s.templateId, roleName: s.roleName };
  const current = () => bulkStore.get().templateId === asked.templateId && bulkStore.get().roleName === asked.roleName;
  patchBulk({ previewing: true, previewError: null });
  try {
    const png = await callCommand<string>("preview_appearance", { policy: withoutEmailLines(slot.appearance), ...previewSize(template, slot) });
    if (current()) patchBulk({ previewing: false, preview: `data:image/png;base64,${png}` });
  } catch (reason) {
    if (current()) patchBulk({ previewing: false, previewError: rejectionText(reason, "Önizleme oluşturulamadı.") });
  }
}

export function stepBlockReason(s: BulkState): string | null {
  if (s.step === 1 && selectedDocPaths(s).length === 0) return "En az bir belge seçin.";
  if (s.step === 2 && !chosenTemplate(s)) return "Bir şablon seçin.";
  if (s.step === 2 && s.roleName === null) return "İmzalayacağınız rolü seçin.";
  return null;
}

export function goToStep(step: BulkState["step"]): void {
  const s = bulkStore.get();
  if (s.step === step || (s.signing && step < s.step)) return;
  bulkStore.set({ ...counted({ ...s, step }, Date.now(), false), pin: s.step === 3 ? "" : s.pin });
  if (step === 3) enterSignStep();
}

export function checkBulkListAge(now: number): void {
  const s = bulkStore.get();
  if (s.signing || s.listCreatedAt === null || !Object.values(s.selected).some(Boolean)) return;
  if (now - s.listCreatedAt >= kListLifetimeMs) resetBulk();
  else if (!s.listInactive && now - s.lastActivityAt >= kIdleFreezeMs) patchBulk({ listInactive: true });
}

// The freeze gate's button: the list opens again once a login completes.
export function awaitReverification(): void {
  patchBulk({ awaitingReverify: true });
}

export function unfreezeAfterLogin(): void {
  if (bulkStore.get().awaitingReverify) patchBulk({ listInactive: false, awaitingReverify: false, lastActivityAt: Date.now() });
}

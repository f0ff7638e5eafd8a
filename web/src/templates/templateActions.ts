// The template editor's saving, opening, renaming and deleting against the
// template commands. Each returns the message to show and the saved list as
// it now stands; a failed command changes neither the store nor the list.
import { callCommand } from "../ipc/bridge";
import { baseName } from "../lib/fileName";
import { openDocument } from "../viewer/openDocument";
import { activeWorkspace, type OpenedPdf } from "../viewer/workspaceStore";
import { namesCollide } from "./slotValues";
import { storeErrorText } from "./storeErrorText";
import { buildTemplateRecord, templateEditor, templateEditorStore } from "./templateEditorStore";
import type { SourceRef, TemplatePage, TemplateRecord } from "./templateRecord";

export interface StatusMessage {
  kind: "info" | "success" | "error";
  text: string;
}

export interface ActionResult {
  message: StatusMessage | null;
  templates: TemplateRecord[];
}

interface DocLink {
  path: string;
  sha256: string | null;
  exists: boolean;
}

const info = (text: string): StatusMessage => ({ kind: "info", text });
const error = (text: string): StatusMessage => ({ kind: "error", text });

function collisionText(templates: TemplateRecord[], id: string, name: string): string | null {
  const other = templates.find((t) => t.id !== id && namesCollide(t.name, name));
  return other ? `"${other.name}" adında bir şablon zaten var. Farklı bir ad girin.` : null;
}

function pagesOf(pdf: OpenedPdf): TemplatePage[] {
  return pdf.pages.map(({ geom }, page) => ({ page, w: geom.wm, h: geom.hm, rotate: geom.rotate, llx: geom.llx, lly: geom.lly }));
}

function sourceRefOf(pdf: OpenedPdf): SourceRef {
  return pdf.sha256 ? { file_name: baseName(pdf.path), sha256: pdf.sha256 } : { file_name: baseName(pdf.path) };
}

const withEntry = (templates: TemplateRecord[], record: TemplateRecord) => [...templates.filter((t) => t.id !== record.id), record];

export async function saveTemplate(templates: TemplateRecord[]): Promise<ActionResult> {
  const state = templateEditorStore.get();
  const pdf = activeWorkspace().pdf;
  if (state.slots.length === 0) {
    return {
      templates,
      message: info(
        pdf
          ? "En az bir imza alanı ekleyin: sayfa üzerine sürükleyerek çizin, sonra kaydedin."
          : "Önce üstteki 'Belge Aç' ile bir PDF açın, sayfaya imza alanı çizin, sonra kaydedin.",
      ),
    };
  }
  if (state.name.trim() === "") return { templates, message: error("Şablon adı boş olamaz.") };
  const collision = collisionText(templates, state.templateId, state.name);
  if (collision) return { templates, message: error(collision) };
  let saved: TemplateRecord;
  try {
    const record = pdf ? buildTemplateRecord(state, pagesOf(pdf), sourceRefOf(pdf)) : buildTemplateRecord(state);
    saved = await callCommand<TemplateRecord>("template_save", { template: record });
  } catch (reason) {
    return { templates, message: error(`Şablon kaydedilemedi: ${storeErrorText(reason)}`) };
  }
  templateEditor.loadTemplate(saved);
  if (state.selectedSlotId) templateEditor.selectSlot(state.selectedSlotId);
  if (pdf) {
    await callCommand("template_doc_link_set", { templateId: saved.id, path: pdf.path, sha256: pdf.sha256 ?? null }).catch(
      () => undefined,
    );
  }
  return {
    templates: withEntry(templates, saved),
    message: { kind: "success", text: `"${saved.name}" kaydedildi (${saved.slots.length} imza alanı).` },
  };
}

async function documentNotice(link: DocLink | null): Promise<string> {
  const current = activeWorkspace().pdf;
  if (!link) {
    return current ? "" : "Bu şablonun kaynak belgesi kayıtlı değil. Alanları görmek için 'Belge Aç' ile belgeyi seçin.";
  }
  const name = baseName(link.path);
  if (!link.exists) return `Şablonun belgesi bulunamadı (taşınmış veya silinmiş olabilir): ${name}. 'Belge Aç' ile yeniden seçin.`;
  if (current?.path === link.path) return "";
  if ((await openDocument(link.path, { newTab: false })) !== "loaded") {
    return `Şablonun belgesi açılamadı: ${name}. 'Belge Aç' ile yeniden seçin.`;
  }
  const opened = activeWorkspace().pdf?.sha256;
  return link.sha256 && opened && link.sha256 !== opened
    ? "Belge, şablon kaydedildikten sonra değişmiş. Alan konumlarını gözden geçirin."
    : "";
}

function docLinkFrom(answer: unknown): DocLink | null {
  if (typeof answer !== "object" || answer === null) return null;
  const a = answer as Record<string, unknown>;
  if (typeof a.path !== "string" || a.path === "") return null;
  return { path: a.path, sha256: typeof a.sha256 === "string" ? a.sha256 : null, exists: a.exists === true };
}

export async function openTemplate(id: string, templates: TemplateRecord[]): Promise<ActionResult> {
  if (id === "") {
    templateEditor.reset();
    return { templates, message: null };
  }
  let record: TemplateRecord;
  let notices: string[];
  try {
    record = await callCommand<TemplateRecord>("template_get", { id });
    const link = docLinkFrom(await callCommand("template_doc_link_get", { templateId: id }).catch(() => null));
    notices = [await documentNotice(link)];
  } catch (reason) {
    return { templates, message: error(`Şablon yüklenemedi: ${storeErrorText(reason)}`) };
  }
  templateEditor.loadTemplate(record);
  const pageCount = activeWorkspace().pdf?.pages.length ?? 0;
  if (pageCount > 0 && record.slots.some((s) => s.page >= pageCount)) {
    notices.push("Şablondaki bazı alanlar açık belgenin sayfa sayısını aşıyor; bu alanlar bu belgede görüntülenmez.");
  }
  const text = notices.filter((n) => n !== "").join(" ");
  return { templates, message: text === "" ? null : info(text) };
}

export async function deleteTemplate(id: string, templates: TemplateRecord[]): Promise<ActionResult> {
  try {
    await callCommand("template_delete", { id });
  } catch (reason) {
    return { templates, message: error(`Şablon silinemedi: ${storeErrorText(reason)}`) };
  }
  await callCommand("template_doc_link_forget", { templateId: id }).catch(() => undefined);
  if (templateEditorStore.get().templateId === id) templateEditor.reset();
  return { templates: templates.filter((t) => t.id !== id), message: info("Şablon silindi.") };
}

export async function renameTemplate(id: string, text: string, templates: TemplateRecord[]): Promise<ActionResult> {
  const name = text.trim();
  if (name === "") return { templates, message: error("Şablon adı boş olamaz.") };
  const collision = collisionText(templates, id, name);
  if (collision) return { templates, message: error(collision) };
  let saved: TemplateRecord;
  try {
    const record = await callCommand<TemplateRecord>("template_get", { id });
    saved = await callCommand<TemplateRecord>("template_save", { template: { ...record, name } });
  } catch (reason) {
    return { templates, message: error(`Şablon adı değiştirilemedi: ${storeErrorText(reason)}`) };
  }
  if (templateEditorStore.get().templateId === id) templateEditor.setName(saved.name);
  return {
    templates: templates.map((t) => (t.id === id ? saved : t)),
    message: info(`Şablon adı "${name}" olarak güncellendi.`),
  };
}

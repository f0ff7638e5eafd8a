// The templates view: a bar, the saved templates, the canvas with its slot
// layer and the template panel.
import { useCallback, useEffect, useRef, useState } from "react";
import { SlotAppearancePanel } from "../appearance/SlotAppearancePanel";
import { setPendingTemplate } from "../bulk/bulkState";
import { callCommand } from "../ipc/bridge";
import { baseName } from "../lib/fileName";
import { useStore } from "../lib/store";
import { nav, navigationStore } from "../nav/navigation";
import { DocumentCanvas, type PageOverlay } from "../viewer/DocumentCanvas";
import { openDocument } from "../viewer/openDocument";
import { kTemplateWorkspace, workspacesStore } from "../viewer/workspaceStore";
import { BundleTransferControls } from "./BundleTransferControls";
import { RolePanel } from "./RolePanel";
import { SavedTemplateList } from "./SavedTemplateList";
import { SlotLayer } from "./SlotLayer";
import { SlotList } from "./SlotList";
import { deleteTemplate, openTemplate, renameTemplate, saveTemplate, type ActionResult, type StatusMessage } from "./templateActions";
import { kNewTemplateName, templateEditor, templateEditorStore, useTemplateEditor } from "./templateEditorStore";
import type { Person, TemplateRecord } from "./templateRecord";

const listOf = <T,>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);
const slotOverlay: PageOverlay = (pageIndex, width, height) => <SlotLayer pageIndex={pageIndex} width={width} height={height} />;

// A template never saved takes its name from the PDF opened for it, unless
// the user typed one of their own.
function useNameFromDocument(path: string | undefined) {
  const lastSet = useRef<string | null>(null);
  const lastPath = useRef(path);
  useEffect(() => {
    if (path === undefined || path === lastPath.current) return;
    lastPath.current = path;
    const state = templateEditorStore.get();
    const name = state.name.trim();
    if (state.templateId !== "" || !(name === "" || name === kNewTemplateName || state.name === lastSet.current)) return;
    const base = baseName(path);
    const dot = base.lastIndexOf(".");
    lastSet.current = `${dot > 0 ? base.slice(0, dot) : base} - Şablon`;
    templateEditor.setName(lastSet.current);
  }, [path]);
}

function CanvasNote() {
  return (
    <p className="template-page__note">
      Şablon oluşturmak için: <strong>Belge Aç</strong> ile PDF açın, sayfaya sürükleyerek <strong>imza alanı çizin</strong>, sağ
      panelden <strong>Rol/Kişi</strong> seçin, sonra <strong>Şablonu Kaydet</strong>.
    </p>
  );
}

export function TemplateEditorPage() {
  const state = useTemplateEditor();
  const { returnToBulk } = useStore(navigationStore);
  const [templates, setTemplates] = useState<TemplateRecord[]>([]);
  const [persons, setPersons] = useState<Person[]>([]);
  const [message, setMessage] = useState<StatusMessage | null>(null);
  // The editor's own workspace, whichever is active: the page may be hidden.
  const editorPdf = useStore(workspacesStore).byKey[kTemplateWorkspace]?.pdf ?? null;
  useNameFromDocument(editorPdf?.path);

  const reloadTemplates = useCallback(
    () => callCommand("template_list").then((a) => setTemplates(listOf<TemplateRecord>(a)), () => setTemplates([])),
    [],
  );
  useEffect(() => {
    void reloadTemplates();
    void callCommand("person_list").then((a) => setPersons(listOf<Person>(a)), () => setPersons([]));
  }, [reloadTemplates]);

  const run = async (action: Promise<ActionResult>) => {
    const result = await action;
    setTemplates(result.templates);
    setMessage(result.message);
  };
  const save = () => void run(saveTemplate(templates));
  const open = (id: string) => void run(openTemplate(id, templates));
  const geometryOf = (page: number) => editorPdf?.pages[page]?.geom;
  // The wizard takes the template the editor holds as its choice.
  const backToBulk = () => {
    setPendingTemplate(state.templateId);
    nav.openBulk();
  };

  return (
    <div className="template-page">
      <div className="template-page__bar">
        {returnToBulk && (
          <button type="button" onClick={backToBulk}>
            ← Toplu imzaya dön
          </button>
        )}
        <label className="template-page__name">
          Şablon adı
          <input type="text" value={state.name} onChange={(e) => templateEditor.setName(e.target.value)} />
        </label>
        <label>
          Şablon
          <select aria-label="Kayıtlı şablonlar" value={state.templateId} onChange={(e) => open(e.target.value)}>
            <option value="">Yeni şablon</option>
            {templates.map((t) => (
              <option key={t.id} value={t.id}>
                {t.name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => void openDocument(undefined, { newTab: false })}>
          Belge Aç
        </button>
        <button type="button" onClick={save}>
          Kaydet
        </button>
        <button type="button" onClick={nav.openPersons}>
          Kişiler
        </button>
        <BundleTransferControls templateId={state.templateId} onImported={() => void reloadTemplates()} />
        {message && (
          <p role="status" className={`template-page__message template-page__message--${message.kind}`}>
            {message.text}
          </p>
        )}
      </div>
      <div className="template-page__body">
        <SavedTemplateList
          templates={templates}
          editedId={state.templateId}
          onOpen={open}
          onDelete={(id) => void run(deleteTemplate(id, templates))}
          onRename={(id, name) => void run(renameTemplate(id, name, templates))}
        />
        <div className="template-page__canvas">
          {state.slots.length === 0 && <CanvasNote />}
          <DocumentCanvas mode="template" pageOverlay={slotOverlay} />
        </div>
        {state.sidebarOpen && (
          <aside className="template-page__panel" aria-label="Şablon paneli">
            <button type="button" onClick={save}>
              Şablonu Kaydet
            </button>
            <section aria-label="İmza Alanları">
              <h2 className="side-panel__title">İmza Alanları</h2>
              <SlotList />
            </section>
            <section aria-label="Rol">
              <h2 className="side-panel__title">Rol</h2>
              <RolePanel persons={persons} />
            </section>
            <section aria-label="Görünüm">
              <h2 className="side-panel__title">Görünüm</h2>
              <SlotAppearancePanel key={state.selectedSlotId ?? ""} geometryOf={geometryOf} />
            </section>
          </aside>
        )}
      </div>
    </div>
  );
}

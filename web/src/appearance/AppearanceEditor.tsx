// A two-tab form over one appearance policy with the native preview. It edits
// the active workspace's policy unless a policy is given (controlled use).
import { useState } from "react";
import { useActiveWorkspace, workspaces, type AppearancePolicy, type DocumentWorkspace } from "../viewer/workspaceStore";
import { AppearanceTabs, type AppearanceTab } from "./AppearanceTabs";
import { clampImageRatio, kMaxImageRatio, kMinImageRatio } from "./imageRatio";
import { fractionRectToPdfRect, pdfRectSize } from "./pdfRect";
import { StampImageField } from "./StampImageField";
import { usePreview, type PreviewSize } from "./usePreview";

export const kDefaultPreviewSize: PreviewSize = { widthPt: 200, heightPt: 80 };
const kFontSizes = [7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36];
const kLayouts = [
  ["image-left", "Sol (varsayılan)"],
  ["image-right", "Sağ"],
  ["image-top", "Üst"],
  ["image-bottom", "Alt"],
] as const;
const kLegalSentence = "Bu belge, 5070 sayılı Elektronik İmza Kanunu'na göre güvenli elektronik imza ile imzalanmıştır.";

interface Props {
  policy?: AppearancePolicy;
  onPolicyChange?(policy: AppearancePolicy): void;
  previewSizePt?: PreviewSize;
  previewPng?: string | null;
  onPreviewPng?(png: string): void;
}

function selectedFieldSize(ws: DocumentWorkspace): PreviewSize {
  const field = ws.fields.find((f) => f.id === ws.selectedId);
  const geom = field && ws.pdf?.pages[field.page]?.geom;
  return field && geom ? pdfRectSize(fractionRectToPdfRect(field.fraction, geom)) : kDefaultPreviewSize;
}

function withoutKey(policy: AppearancePolicy, key: "title" | "heading" | "font_pt"): AppearancePolicy {
  const next = { ...policy };
  delete next[key];
  return next;
}

export function AppearanceEditor(props: Props) {
  const ws = useActiveWorkspace();
  const controlled = props.policy !== undefined;
  const policy = props.policy ?? ws.policy;
  const change = controlled
    ? (next: AppearancePolicy) => props.onPolicyChange?.(next)
    : (next: AppearancePolicy) => workspaces.setPolicy(next);
  const computed = props.previewSizePt ?? selectedFieldSize(ws);
  const previewPng = props.previewPng !== undefined ? props.previewPng : ws.previewPng;
  const preview = usePreview(policy, computed, props.onPreviewPng ?? workspaces.setPreview);
  const [tab, setTab] = useState<AppearanceTab>("text");

  const setText = (key: "title" | "heading", value: string) =>
    change(value === "" ? withoutKey(policy, key) : { ...policy, [key]: value });
  const setLineEnabled = (key: string, enabled: boolean) =>
    change({ ...policy, text_lines: policy.text_lines.map((l) => (l.key === key ? { ...l, enabled } : l)) });
  const setLayout = (layout: string) =>
    change({ ...policy, layout, image_ratio: layout === "image-top" || layout === "image-bottom" ? 50 : policy.image_ratio });
  const setFont = (value: string) => change(value === "" ? withoutKey(policy, "font_pt") : { ...policy, font_pt: Number(value) });
  const showEmblem = policy.show_emblem !== false;
  const showLegal = policy.show_legal_note !== false;

  return (
    <div className="appearance-editor">
      <AppearanceTabs active={tab} onChange={setTab} />
      {tab === "text" ? (
        <div role="tabpanel" id="panel-text" aria-labelledby="tab-text" className="appearance-editor__panel">
          <label className="appearance-editor__field">
            Başlık
            <input type="text" value={policy.title ?? ""} onChange={(e) => setText("title", e.target.value)} />
          </label>
          <label className="appearance-editor__field">
            Üst satır
            <input type="text" value={policy.heading ?? ""} onChange={(e) => setText("heading", e.target.value)} />
          </label>
          {policy.text_lines.map((line, index) =>
            line.key.toLowerCase() === "email" ? null : (
              <label key={`${line.key}-${index}`} className="appearance-editor__check">
                <input type="checkbox" checked={line.enabled} onChange={(e) => setLineEnabled(line.key, e.target.checked)} />
                {line.key}
              </label>
            ),
          )}
        </div>
      ) : (
        <div role="tabpanel" id="panel-layout" aria-labelledby="tab-layout" className="appearance-editor__panel">
          <label className="appearance-editor__check">
            <input type="checkbox" checked={showEmblem} onChange={(e) => change({ ...policy, show_emblem: e.target.checked })} />
            e-imzalıdır görselini göster
          </label>
          <label className="appearance-editor__check">
            <input
              type="checkbox"
              checked={showLegal}
              onChange={(e) => change({ ...policy, show_legal_note: e.target.checked })}
            />
            5070 ibaresini göster (kırmızı, en altta)
          </label>
          {showLegal && (
            <p className="appearance-editor__hint">
              "{kLegalSentence}" Yalnız nitelikli kişisel sertifikayla atılan ve doğrulaması tamamlanan imzalarda basılır.
            </p>
          )}
          {showEmblem && (
            <>
              <StampImageField policy={policy} change={change} />
              <label className="appearance-editor__field">
                Görsel konumu
                <select aria-label="Görsel konumu" value={policy.layout} onChange={(e) => setLayout(e.target.value)}>
                  {kLayouts.map(([value, label]) => (
                    <option key={value} value={value}>
                      {label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="appearance-editor__field">
                Yazı boyutu
                <select aria-label="Yazı boyutu" value={policy.font_pt === undefined ? "" : String(policy.font_pt)} onChange={(e) => setFont(e.target.value)}>
                  <option value="">Otomatik (alana sığdır)</option>
                  {kFontSizes.map((pt) => (
                    <option key={pt} value={String(pt)}>
                      {pt} punto
                    </option>
                  ))}
                </select>
              </label>
              <label className="appearance-editor__field">
                {`Görsel genişliği (%${policy.image_ratio})`}
                <input
                  type="range"
                  min={kMinImageRatio}
                  max={kMaxImageRatio}
                  value={policy.image_ratio}
                  onChange={(e) => change({ ...policy, image_ratio: clampImageRatio(Number(e.target.value)) })}
                />
              </label>
            </>
          )}
        </div>
      )}
      <label className="appearance-editor__check">
        <input type="checkbox" checked={policy.border} onChange={(e) => change({ ...policy, border: e.target.checked })} />
        Çerçeve
      </label>
      <section className="appearance-editor__preview" aria-label="Görünüm önizlemesi">
        {previewPng ? (
          <img src={previewPng} alt="İmza görünümü önizlemesi" />
        ) : (
          <p role="status">{preview.failed ? "Önizleme alınamadı. \"Önizle\" ile yeniden deneyin." : "Önizleme hazırlanıyor…"}</p>
        )}
        <button type="button" disabled={preview.busy} onClick={() => void preview.run()}>
          Önizle
        </button>
      </section>
    </div>
  );
}


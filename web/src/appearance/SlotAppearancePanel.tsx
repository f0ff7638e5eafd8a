// "Görünüm" of the template panel: a draft of the selected slot's text above
// the appearance editor. An appearance edit makes the slot its own copy.
import { useCallback, useState } from "react";
import { monogramLetter, placeholderLines } from "../templates/slotValues";
import { templateEditor, useTemplateEditor } from "../templates/templateEditorStore";
import type { AppearancePolicy, PageGeom } from "../viewer/workspaceStore";
import { AppearanceEditor } from "./AppearanceEditor";
import { fractionRectToPdfRect, pdfRectSize } from "./pdfRect";

export function SlotAppearancePanel({ geometryOf }: { geometryOf(page: number): PageGeom | undefined }) {
  const { slots, selectedSlotId } = useTemplateEditor();
  const [previewPng, setPreviewPng] = useState<string | null>(null);
  const slot = slots.find((s) => s.slot_id === selectedSlotId);
  const slotId = slot?.slot_id;
  const onPolicyChange = useCallback(
    (appearance: AppearancePolicy) => slotId && templateEditor.updateSlotUnlinked(slotId, { appearance }),
    [slotId],
  );
  if (!slot) return <p className="side-panel__note">Bir alan seçin</p>;
  const geom = geometryOf(slot.page);
  const size = geom ? pdfRectSize(fractionRectToPdfRect(slot.rect_fraction, geom)) : undefined;
  return (
    <div className="slot-appearance">
      <div className="slot-appearance__draft" role="group" aria-label="Taslak önizleme">
        <span className="slot-appearance__monogram" style={{ background: slot.color }}>
          {monogramLetter(slot.role_name)}
        </span>
        <span className="slot-appearance__lines">
          {placeholderLines(slot.appearance).map((line, i) => (
            <span key={i}>{line}</span>
          ))}
        </span>
      </div>
      <AppearanceEditor
        policy={slot.appearance}
        onPolicyChange={onPolicyChange}
        previewSizePt={size}
        previewPng={previewPng}
        onPreviewPng={setPreviewPng}
      />
    </div>
  );
}

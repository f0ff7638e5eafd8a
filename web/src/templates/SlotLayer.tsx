// Over each page of the template canvas: draw a slot, move it, resize it,
// delete it from its context menu. A cancelled pointer drops a draw and
// leaves a move or resize where it stood.
import { useRef } from "react";
import { toPixels } from "../placement/geometry";
import { useRectGestures, type RectTarget } from "../placement/useRectGestures";
import type { FractionRect } from "../viewer/workspaceStore";
import { templateEditor, templateEditorStore, useTemplateEditor } from "./templateEditorStore";

interface Props {
  pageIndex: number;
  width: number;
  height: number;
}

export function SlotLayer({ pageIndex, width, height }: Props) {
  const state = useTemplateEditor();
  const layer = useRef<HTMLDivElement>(null);
  const target: RectTarget = {
    rectOf: (id) => templateEditorStore.get().slots.find((s) => s.slot_id === id)?.rect_fraction,
    update: (id, rect: FractionRect) => templateEditor.updateSlot(id, { rect_fraction: rect }),
    add: (rect) => templateEditor.addSlot(pageIndex, rect),
    clearSelection: () => templateEditor.selectSlot(null),
  };
  const gestures = useRectGestures(layer, width, height, target);
  const slots = state.slots.filter((s) => s.page === pageIndex);
  const band = gestures.band;

  return (
    <div
      ref={layer}
      className="placement"
      role="application"
      aria-label="Şablon alan katmanı"
      {...gestures.layerHandlers}
      onLostPointerCapture={gestures.onLostPointerCapture}
    >
      {slots.map((slot) => {
        const px = toPixels(slot.rect_fraction, width, height);
        const selected = slot.slot_id === state.selectedSlotId;
        return (
          <div
            key={slot.slot_id}
            className={`slot-layer__slot${selected ? " slot-layer__slot--selected" : ""}`}
            role="button"
            aria-pressed={selected}
            aria-label={`Şablon alanı: ${slot.role_name}`}
            style={{ left: px.left, top: px.top, width: px.width, height: px.height, borderColor: slot.color, color: slot.color }}
            onPointerDown={(e) => {
              e.stopPropagation();
              templateEditor.selectSlot(slot.slot_id);
              gestures.startMove(e, slot.slot_id, slot.rect_fraction);
            }}
            onContextMenu={(e) => {
              e.preventDefault();
              e.stopPropagation();
              templateEditor.removeSlot(slot.slot_id);
            }}
          >
            <span className="slot-layer__role">{slot.role_name}</span>
            {selected && (
              <div className="placement__handle" aria-label="Boyutlandır" onPointerDown={(e) => gestures.startResize(e, slot.slot_id)} />
            )}
          </div>
        );
      })}
      {band && <div className="placement__band" style={{ left: band.left, top: band.top, width: band.width, height: band.height }} />}
    </div>
  );
}

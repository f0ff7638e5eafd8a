// Over each page of the template canvas: draw a slot, move it, resize it,
// delete it from its context menu. Move and resize read the slot from the
// store at each event; a cancelled pointer drops a draw and leaves a move or
// resize where it stood.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { isLargeEnough, movedRect, rectFromPoints, resizedRect, toFraction, toPixels, type LayerBox, type Point } from "../placement/geometry";
import { templateEditor, templateEditorStore, useTemplateEditor } from "./templateEditorStore";
import type { Slot } from "./templateRecord";

type Gesture = { kind: "none" } | { kind: "draw"; start: Point } | { kind: "move"; id: string; grab: Point } | { kind: "resize"; id: string };

interface Props {
  pageIndex: number;
  width: number;
  height: number;
}

function tryPointer(action: () => void): void {
  try {
    action();
  } catch {
    // The webview may refuse pointer capture; the gesture goes on without it.
  }
}

const slotById = (id: string): Slot | undefined => templateEditorStore.get().slots.find((s) => s.slot_id === id);

export function SlotLayer({ pageIndex, width, height }: Props) {
  const state = useTemplateEditor();
  const layer = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture>({ kind: "none" });
  const [band, setBand] = useState<LayerBox | null>(null);
  const slots = state.slots.filter((s) => s.page === pageIndex);

  const box = (): LayerBox => {
    const rect = layer.current?.getBoundingClientRect();
    return { left: rect?.left ?? 0, top: rect?.top ?? 0, width, height };
  };
  const pointer = (e: ReactPointerEvent): Point => ({ x: e.clientX, y: e.clientY });
  const capture = (e: ReactPointerEvent) => tryPointer(() => layer.current?.setPointerCapture(e.pointerId));

  const endGesture = (e: ReactPointerEvent) => {
    tryPointer(() => layer.current?.releasePointerCapture(e.pointerId));
    gesture.current = { kind: "none" };
    setBand(null);
  };

  const onLayerDown = (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    const start = pointer(e);
    gesture.current = { kind: "draw", start };
    const b = box();
    setBand({ left: start.x - b.left, top: start.y - b.top, width: 0, height: 0 });
    templateEditor.selectSlot(null);
    capture(e);
  };

  const onSlotDown = (e: ReactPointerEvent, slot: Slot) => {
    e.stopPropagation();
    templateEditor.selectSlot(slot.slot_id);
    if (e.button !== 0) return;
    const p = toFraction(box(), pointer(e));
    gesture.current = { kind: "move", id: slot.slot_id, grab: { x: p.x - slot.rect_fraction.x, y: p.y - slot.rect_fraction.y } };
    capture(e);
  };

  const onHandleDown = (e: ReactPointerEvent, slot: Slot) => {
    e.stopPropagation();
    if (e.button !== 0) return;
    gesture.current = { kind: "resize", id: slot.slot_id };
    capture(e);
  };

  const onMove = (e: ReactPointerEvent) => {
    const g = gesture.current;
    if (g.kind === "draw") {
      const b = box();
      const p = pointer(e);
      setBand({
        left: Math.min(g.start.x, p.x) - b.left,
        top: Math.min(g.start.y, p.y) - b.top,
        width: Math.abs(p.x - g.start.x),
        height: Math.abs(p.y - g.start.y),
      });
    } else if (g.kind === "move" || g.kind === "resize") {
      const slot = slotById(g.id);
      if (!slot) return;
      const p = toFraction(box(), pointer(e));
      const rect = g.kind === "move" ? movedRect(slot.rect_fraction, p, g.grab) : resizedRect(slot.rect_fraction, p);
      templateEditor.updateSlot(g.id, { rect_fraction: rect });
    }
  };

  const onUp = (e: ReactPointerEvent) => {
    const g = gesture.current;
    if (g.kind === "draw") {
      const rect = rectFromPoints(box(), g.start, pointer(e));
      if (isLargeEnough(rect)) templateEditor.addSlot(pageIndex, rect);
    }
    endGesture(e);
  };

  return (
    <div
      ref={layer}
      className="slot-layer"
      role="application"
      aria-label="Şablon alan katmanı"
      onPointerDown={onLayerDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={endGesture}
      onLostPointerCapture={(e) => gesture.current.kind !== "none" && endGesture(e)}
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
            onPointerDown={(e) => onSlotDown(e, slot)}
            onContextMenu={(e) => {
              e.preventDefault();
              e.stopPropagation();
              templateEditor.removeSlot(slot.slot_id);
            }}
          >
            <span className="slot-layer__role">{slot.role_name}</span>
            {selected && <div className="slot-layer__handle" aria-label="Boyutlandır" onPointerDown={(e) => onHandleDown(e, slot)} />}
          </div>
        );
      })}
      {band && <div className="slot-layer__band" style={{ left: band.left, top: band.top, width: band.width, height: band.height }} />}
    </div>
  );
}

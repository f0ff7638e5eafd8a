// Over each page in sign mode: draw a new signature field with the pointer,
// move, resize, select and remove fields. Writes only through the workspace
// store's field operations.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { activeWorkspace, useActiveWorkspace, workspaces, type SignatureField } from "../viewer/workspaceStore";
import { newFieldId } from "./fieldId";
import {
  isLargeEnough,
  movedRect,
  rectFromPoints,
  resizedRect,
  toFraction,
  toPixels,
  type LayerBox,
  type Point,
} from "./geometry";

type Gesture =
  | { kind: "none" }
  | { kind: "draw"; start: Point }
  | { kind: "move"; id: string; grab: Point }
  | { kind: "resize"; id: string };

interface Props {
  pageIndex: number;
  width: number;
  height: number;
}

function capture(element: Element, pointerId: number): void {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // The webview may refuse; the gesture goes on without capture.
  }
}

function release(element: Element, pointerId: number): void {
  try {
    element.releasePointerCapture(pointerId);
  } catch {
    // As above.
  }
}

function fieldById(id: string): SignatureField | undefined {
  return activeWorkspace().fields.find((f) => f.id === id);
}

export function PlacementLayer({ pageIndex, width, height }: Props) {
  const ws = useActiveWorkspace();
  const layer = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture>({ kind: "none" });
  const [band, setBand] = useState<LayerBox | null>(null);
  const fields = ws.fields.filter((f) => f.page === pageIndex);

  const box = (): LayerBox => {
    const rect = layer.current?.getBoundingClientRect();
    return { left: rect?.left ?? 0, top: rect?.top ?? 0, width, height };
  };
  const pointer = (e: ReactPointerEvent): Point => ({ x: e.clientX, y: e.clientY });

  const endGesture = (e: ReactPointerEvent) => {
    if (layer.current) release(layer.current, e.pointerId);
    gesture.current = { kind: "none" };
    setBand(null);
  };

  const onLayerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !layer.current) return;
    capture(layer.current, e.pointerId);
    const start = pointer(e);
    gesture.current = { kind: "draw", start };
    const b = box();
    setBand({ left: start.x - b.left, top: start.y - b.top, width: 0, height: 0 });
    workspaces.selectField(null);
  };

  const onFieldDown = (e: ReactPointerEvent, field: SignatureField) => {
    e.stopPropagation();
    if (e.button !== 0 || !layer.current) return;
    workspaces.selectField(field.id);
    capture(layer.current, e.pointerId);
    const p = toFraction(box(), pointer(e));
    gesture.current = { kind: "move", id: field.id, grab: { x: p.x - field.fraction.x, y: p.y - field.fraction.y } };
  };

  const onHandleDown = (e: ReactPointerEvent, field: SignatureField) => {
    e.stopPropagation();
    if (e.button !== 0 || !layer.current) return;
    capture(layer.current, e.pointerId);
    gesture.current = { kind: "resize", id: field.id };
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
      const field = fieldById(g.id);
      if (!field) return;
      const p = toFraction(box(), pointer(e));
      const fraction = g.kind === "move" ? movedRect(field.fraction, p, g.grab) : resizedRect(field.fraction, p);
      workspaces.updateField(g.id, { fraction });
    }
  };

  const onUp = (e: ReactPointerEvent) => {
    const g = gesture.current;
    if (g.kind === "draw") {
      const rect = rectFromPoints(box(), g.start, pointer(e));
      if (isLargeEnough(rect)) {
        workspaces.addField({ id: newFieldId(), page: pageIndex, fraction: rect, state: "empty", level: "B-B" });
      }
    }
    endGesture(e);
  };

  const onContextMenu = (e: React.MouseEvent, field: SignatureField) => {
    e.preventDefault();
    e.stopPropagation();
    workspaces.removeField(field.id);
  };

  return (
    <div
      ref={layer}
      className="placement"
      role="application"
      aria-label="Alan yerleştirme katmanı"
      onPointerDown={onLayerDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={endGesture}
    >
      {fields.map((field) => {
        const px = toPixels(field.fraction, width, height);
        const selected = field.id === ws.selectedId;
        return (
          <div
            key={field.id}
            className={`placement__field placement__field--${field.state}${selected ? " placement__field--selected" : ""}`}
            role="button"
            aria-pressed={selected}
            aria-label={field.label ? `İmza alanı: ${field.label}` : "İmza alanı"}
            data-field-id={field.id}
            style={{ left: px.left, top: px.top, width: px.width, height: px.height }}
            onPointerDown={(e) => onFieldDown(e, field)}
            onContextMenu={(e) => onContextMenu(e, field)}
          >
            {selected && (
              <div
                className="placement__handle"
                aria-label="Boyutlandır"
                onPointerDown={(e) => onHandleDown(e, field)}
              />
            )}
          </div>
        );
      })}
      {band && (
        <div
          className="placement__band"
          style={{ left: band.left, top: band.top, width: band.width, height: band.height }}
        />
      )}
    </div>
  );
}

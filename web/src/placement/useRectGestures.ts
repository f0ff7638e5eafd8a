// The pointer gestures of a layer of rectangles over a page: draw a new one
// from an empty spot, move one by its body, resize one by its handle. The
// layer's owner says where the rectangles live; the rectangle moved or
// resized is read afresh at each event.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import type { FractionRect } from "../viewer/workspaceStore";
import { isLargeEnough, movedRect, rectFromPoints, resizedRect, toFraction, type LayerBox, type Point } from "./geometry";

type Gesture = { kind: "none" } | { kind: "draw"; start: Point } | { kind: "move"; id: string; grab: Point } | { kind: "resize"; id: string };

export interface RectTarget {
  rectOf(id: string): FractionRect | undefined;
  update(id: string, rect: FractionRect): void;
  add(rect: FractionRect): void;
  clearSelection(): void;
}

function tryPointer(action: () => void): void {
  try {
    action();
  } catch {
    // The webview may refuse pointer capture; the gesture goes on without it.
  }
}

export function useRectGestures(layer: RefObject<HTMLDivElement | null>, width: number, height: number, target: RectTarget) {
  const gesture = useRef<Gesture>({ kind: "none" });
  const [band, setBand] = useState<LayerBox | null>(null);

  const box = (): LayerBox => {
    const rect = layer.current?.getBoundingClientRect();
    return { left: rect?.left ?? 0, top: rect?.top ?? 0, width, height };
  };
  const pointer = (e: ReactPointerEvent): Point => ({ x: e.clientX, y: e.clientY });
  const capture = (e: ReactPointerEvent) => tryPointer(() => layer.current?.setPointerCapture(e.pointerId));

  // Ends any gesture: a draw not yet released is dropped, a move or resize
  // stays where it stood.
  const end = (e: ReactPointerEvent) => {
    tryPointer(() => layer.current?.releasePointerCapture(e.pointerId));
    gesture.current = { kind: "none" };
    setBand(null);
  };

  const onPointerDown = (e: ReactPointerEvent) => {
    if (e.button !== 0 || !layer.current) return;
    capture(e);
    const start = pointer(e);
    gesture.current = { kind: "draw", start };
    const b = box();
    setBand({ left: start.x - b.left, top: start.y - b.top, width: 0, height: 0 });
    target.clearSelection();
  };

  const onPointerMove = (e: ReactPointerEvent) => {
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
      const rect = target.rectOf(g.id);
      if (!rect) return;
      const p = toFraction(box(), pointer(e));
      target.update(g.id, g.kind === "move" ? movedRect(rect, p, g.grab) : resizedRect(rect, p));
    }
  };

  const onPointerUp = (e: ReactPointerEvent) => {
    const g = gesture.current;
    if (g.kind === "draw") {
      const rect = rectFromPoints(box(), g.start, pointer(e));
      if (isLargeEnough(rect)) target.add(rect);
    }
    end(e);
  };

  // A primary press on a rectangle's body starts a move; the caller selects.
  const startMove = (e: ReactPointerEvent, id: string, rect: FractionRect) => {
    if (e.button !== 0 || !layer.current) return;
    capture(e);
    const p = toFraction(box(), pointer(e));
    gesture.current = { kind: "move", id, grab: { x: p.x - rect.x, y: p.y - rect.y } };
  };

  const startResize = (e: ReactPointerEvent, id: string) => {
    e.stopPropagation();
    if (e.button !== 0 || !layer.current) return;
    capture(e);
    gesture.current = { kind: "resize", id };
  };

  const onLostPointerCapture = (e: ReactPointerEvent) => {
    if (gesture.current.kind !== "none") end(e);
  };

  return {
    band,
    layerHandlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: end },
    onLostPointerCapture,
    startMove,
    startResize,
  };
}

// Over each page in sign mode: draw a new signature field with the pointer,
// move, resize, select and remove fields. Writes only through the workspace
// store's field operations.
import { useRef } from "react";
import { activeWorkspace, useActiveWorkspace, workspaces, type SignatureField } from "../viewer/workspaceStore";
import { newFieldId } from "./fieldId";
import { toPixels } from "./geometry";
import { useRectGestures, type RectTarget } from "./useRectGestures";

interface Props {
  pageIndex: number;
  width: number;
  height: number;
}

export function PlacementLayer({ pageIndex, width, height }: Props) {
  const ws = useActiveWorkspace();
  const layer = useRef<HTMLDivElement>(null);
  const target: RectTarget = {
    rectOf: (id) => activeWorkspace().fields.find((f) => f.id === id)?.fraction,
    update: (id, fraction) => workspaces.updateField(id, { fraction }),
    add: (fraction) => workspaces.addField({ id: newFieldId(), page: pageIndex, fraction, state: "empty", level: "B-B" }),
    clearSelection: () => workspaces.selectField(null),
  };
  const gestures = useRectGestures(layer, width, height, target);
  const band = gestures.band;
  const fields = ws.fields.filter((f) => f.page === pageIndex);

  const onFieldDown = (e: React.PointerEvent, field: SignatureField) => {
    e.stopPropagation();
    if (e.button !== 0) return;
    workspaces.selectField(field.id);
    gestures.startMove(e, field.id, field.fraction);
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
      {...gestures.layerHandlers}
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
                onPointerDown={(e) => gestures.startResize(e, field.id)}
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

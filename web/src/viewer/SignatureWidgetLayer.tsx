// Buttons over the signature fields the document already holds, tinted by
// its verification; each opens the details of the signature it stands for.
// The layer lets the pointer through to the placement layer below, except on
// its buttons.
import { useMemo } from "react";
import { useStore } from "../lib/store";
import { signatureHotspots, type Hotspot } from "../verification/hotspots";
import { verdictTone } from "../verification/report";
import { showSignatureDetail, verificationStore } from "../verification/verificationStore";
import type { SignatureWidget } from "./signatureWidgets";

export function useSignatureHotspots(widgets: SignatureWidget[], pdfPath: string | null): Hotspot[] {
  const { path, report } = useStore(verificationStore);
  return useMemo(() => signatureHotspots(widgets, pdfPath, { path, report }), [widgets, pdfPath, path, report]);
}

interface Props {
  pageIndex: number;
  width: number;
  height: number;
  hotspots: Hotspot[];
}

export function SignatureWidgetLayer({ pageIndex, width, height, hotspots }: Props) {
  const onPage = hotspots.filter((h) => h.page === pageIndex);
  if (onPage.length === 0) return null;
  return (
    <div className="sig-widgets" role="group" aria-label="Belgedeki imza alanları">
      {onPage.map((spot, i) => {
        const label = spot.target === "all" ? "İmza alanı, ayrıntıları göster" : `İmza ${spot.target + 1}, ayrıntıları göster`;
        return (
          <button
            key={i}
            type="button"
            className={`sig-widgets__spot sig-widgets__spot--${verdictTone(spot.verdict) ?? "neutral"}`}
            style={{ left: spot.rect.x * width, top: spot.rect.y * height, width: spot.rect.w * width, height: spot.rect.h * height }}
            aria-label={label}
            title={label}
            onPointerDown={(e) => e.stopPropagation()}
            onClick={() => showSignatureDetail(spot.target)}
          />
        );
      })}
    </div>
  );
}

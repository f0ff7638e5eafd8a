// Which signature each signature widget of the shown document opens. A
// widget can only be matched to a signature by position, and only when the
// counts agree; otherwise every widget opens the list of all signatures.
import type { SignatureWidget } from "../viewer/signatureWidgets";
import type { FractionRect } from "../viewer/workspaceStore";
import { isDocTimestamp, signaturesOf, type VerifyReport } from "./report";
import type { DetailTarget } from "./verificationStore";

export interface Hotspot {
  page: number;
  rect: FractionRect;
  target: DetailTarget;
  verdict: unknown; // null for the target "all"
}

export function signatureHotspots(
  widgets: SignatureWidget[],
  pdfPath: string | null,
  verification: { path: string | null; report: VerifyReport | null },
): Hotspot[] {
  if (pdfPath === null || verification.path !== pdfPath || verification.report === null) return [];
  const signatures = signaturesOf(verification.report)
    .map((entry, position) => ({ entry, position }))
    .filter(({ entry }) => !isDocTimestamp(entry));
  const matched = widgets.length > 0 && widgets.length === signatures.length;
  return widgets.map((widget, i) => {
    const signature = matched ? signatures[i]! : null;
    return {
      page: widget.page,
      rect: widget.rect,
      target: signature ? signature.position : "all",
      verdict: signature ? signature.entry.verdict : null,
    };
  });
}

// The signature fields a document already holds, read from each page's
// display annotations, as fractions of the page's view at zoom 1.
import type { PDFPageProxy } from "./pdfRenderer";
import type { FractionRect } from "./workspaceStore";

export interface SignatureWidget {
  page: number;
  rect: FractionRect;
  name: string | null;
}

interface Annotation {
  fieldType?: unknown;
  hidden?: unknown;
  rect?: unknown;
  fieldName?: unknown;
}

function widgetOf(annotation: Annotation, page: PDFPageProxy, index: number): SignatureWidget | null {
  const rect = annotation.rect;
  if (annotation.fieldType !== "Sig" || annotation.hidden === true) return null;
  if (!Array.isArray(rect) || rect.length < 4 || !rect.slice(0, 4).every((n) => typeof n === "number" && Number.isFinite(n))) {
    return null;
  }
  const view = page.getViewport({ scale: 1 });
  const [x1, y1, x2, y2] = view.convertToViewportRectangle(rect.slice(0, 4) as number[]) as [number, number, number, number];
  const w = Math.abs(x2 - x1) / view.width;
  const h = Math.abs(y2 - y1) / view.height;
  if (!(w > 0 && h > 0)) return null;
  const name = typeof annotation.fieldName === "string" ? annotation.fieldName : null;
  return { page: index, rect: { x: Math.min(x1, x2) / view.width, y: Math.min(y1, y2) / view.height, w, h }, name };
}

// A page whose annotations cannot be read only loses its own widgets.
export async function collectSignatureWidgets(pages: PDFPageProxy[]): Promise<SignatureWidget[]> {
  const perPage = await Promise.all(
    pages.map(async (page, index) => {
      try {
        const annotations = (await page.getAnnotations({ intent: "display" })) as Annotation[];
        return annotations.map((a) => widgetOf(a, page, index)).filter((w): w is SignatureWidget => w !== null);
      } catch {
        return [];
      }
    }),
  );
  return perPage.flat();
}

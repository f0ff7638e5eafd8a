// Opens a PDF through the native side into a document tab or the active workspace.
import { callCommand } from "../ipc/bridge";
import { fieldBytes } from "../ipc/bytesField";
import { baseName } from "../lib/fileName";
import { sha256HexInSlices } from "../lib/sha256InSlices";
import { nav, navigationStore } from "../nav/navigation";
import { resetSigning, wasWrittenBySignature } from "../signing/signingStore";
import { openings } from "./openings";
import { recentFiles } from "./recentFiles";
import { activeWorkspace, workspaces, type OpenedPdf } from "./workspaceStore";

interface OpenPdfPage {
  wm: number;
  hm: number;
  rotate: number;
  llx: number;
  lly: number;
  base_width: number;
  base_height: number;
}

// The file's bytes come as their Base64 text when the reply is small, and
// already decoded when it is large enough to be fetched.
interface OpenPdfDto {
  path: string;
  bytes_base64: string | Uint8Array;
  pages: OpenPdfPage[];
}

export type OpenOutcome = "loaded" | "cancelled" | "error";

const kOpenFailedText = "Belge açılamadı. Lütfen tekrar deneyin.";

function finite(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) throw new Error(kOpenFailedText);
  return value;
}

function decodeBytes(encoded: string | Uint8Array): Uint8Array {
  try {
    return fieldBytes(encoded);
  } catch {
    throw new Error(kOpenFailedText);
  }
}

function toOpenedPdf(dto: OpenPdfDto): OpenedPdf {
  const encoded = dto.bytes_base64;
  if (typeof dto.path !== "string" || !(encoded instanceof Uint8Array || typeof encoded === "string") || !Array.isArray(dto.pages)) {
    throw new Error(kOpenFailedText);
  }
  return {
    path: dto.path,
    bytes: decodeBytes(encoded),
    pages: dto.pages.map((p) => ({
      geom: { wm: finite(p.wm), hm: finite(p.hm), rotate: finite(p.rotate), llx: finite(p.llx), lly: finite(p.lly) },
      baseWidth: finite(p.base_width),
      baseHeight: finite(p.base_height),
    })),
  };
}

function failureText(reason: unknown): string {
  const text = reason instanceof Error ? reason.message : String(reason ?? "");
  return text === "" ? kOpenFailedText : text;
}

// A request for a path whose opening is still running changes nothing and
// gives "cancelled".
export async function openDocument(path?: string, options: { newTab?: boolean } = {}): Promise<OpenOutcome> {
  const newTab = options.newTab ?? true;
  const asked = path ?? null;
  if (!openings.start(asked)) return "cancelled";
  let pdf: OpenedPdf;
  try {
    const dto = await callCommand<OpenPdfDto | null>("open_pdf", { path: asked }, { bytesField: "bytes_base64" });
    if (dto === null) return "cancelled";
    pdf = toOpenedPdf(dto);
    if (newTab) {
      const open = nav.findDocumentTab(pdf.path);
      // A tab already showing the path is only brought forward, unless a
      // signature wrote that file since: then the tab shows the new bytes.
      if (open !== null) {
        nav.activateTab(open);
        if (!wasWrittenBySignature(pdf.path)) return "loaded";
        const shown = navigationStore.get().view;
        if (shown.kind === "document") workspaces.activate(shown.docId);
        workspaces.loadPdf(pdf);
      } else {
        const key = workspaces.create();
        workspaces.loadPdf(pdf);
        nav.openDocumentTab(key, baseName(pdf.path), pdf.path);
      }
    } else {
      workspaces.loadPdf(pdf);
    }
    resetSigning();
    recentFiles.add(pdf.path);
  } catch (reason) {
    workspaces.setOpenError(failureText(reason));
    return "error";
  } finally {
    openings.end(asked);
  }
  // Hashed after loading, a slice at a time, so the first pages are drawn
  // meanwhile. The hash lands only on the very bytes it was taken of: the
  // workspace may have been switched, closed or reloaded since.
  const hash = await sha256HexInSlices(pdf.bytes);
  if (activeWorkspace().pdf?.bytes === pdf.bytes) workspaces.setHash(pdf.path, hash);
  return "loaded";
}

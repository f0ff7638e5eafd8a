// Opens a PDF through the native side into a document tab or the active workspace.
import { callCommand } from "../ipc/bridge";
import { fieldBytes, type DigestedBytes } from "../ipc/bytesField";
import { baseName } from "../lib/fileName";
import { nav, navigationStore } from "../nav/navigation";
import { resetSigning, wasWrittenBySignature } from "../signing/signingStore";
import { openings } from "./openings";
import { recentFiles } from "./recentFiles";
import { workspaces, type OpenedPdf } from "./workspaceStore";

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
// already decoded and hashed when it is large enough to be fetched.
interface OpenPdfDto {
  path: string;
  bytes_base64: string | DigestedBytes;
  pages: OpenPdfPage[];
}

export type OpenOutcome = "loaded" | "cancelled" | "error";

const kOpenFailedText = "Belge açılamadı. Lütfen tekrar deneyin.";

function finite(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) throw new Error(kOpenFailedText);
  return value;
}

function decodeBytes(encoded: unknown): DigestedBytes {
  try {
    return fieldBytes(encoded);
  } catch {
    throw new Error(kOpenFailedText);
  }
}

// The document without its hash, which is set only once it is loaded.
function toOpenedPdf(dto: OpenPdfDto, bytes: Uint8Array): OpenedPdf {
  if (typeof dto.path !== "string" || !Array.isArray(dto.pages)) throw new Error(kOpenFailedText);
  return {
    path: dto.path,
    bytes,
    pages: dto.pages.map((p) => ({
      geom: { wm: finite(p.wm), hm: finite(p.hm), rotate: finite(p.rotate), llx: finite(p.llx), lly: finite(p.lly) },
      baseWidth: finite(p.base_width),
      baseHeight: finite(p.base_height),
    })),
  };
}

// Lets the page show what was loaded before the next change lands: the
// signatures panel verifies the document on its path and again on its hash.
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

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
  let sha256: string;
  try {
    const dto = await callCommand<OpenPdfDto | null>("open_pdf", { path: asked }, { bytesField: "bytes_base64" });
    if (dto === null) return "cancelled";
    const decoded = decodeBytes(dto.bytes_base64);
    pdf = toOpenedPdf(dto, decoded.bytes);
    sha256 = decoded.sha256;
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
  await nextTask();
  workspaces.setHash(pdf.path, sha256);
  return "loaded";
}

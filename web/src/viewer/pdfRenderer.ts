// The PDF renderer, set up for the shell's policy: no eval, and its worker,
// fonts, character maps and decoders are files of the build fetched by URL.
import {
  getDocument,
  GlobalWorkerOptions,
  PDFDataRangeTransport,
  PDFWorker,
  type PDFDocumentLoadingTask,
} from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

export type { PDFDocumentProxy, PDFPageProxy, RenderTask } from "pdfjs-dist";

GlobalWorkerOptions.workerSrc = workerUrl;

// One worker for the page's life, started when the page starts, so opening a
// document does not wait for the worker's script to load.
let sharedWorker: PDFWorker | null = null;
function worker(): PDFWorker {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new PDFWorker();
  return sharedWorker;
}
worker();

function assetDir(name: string): string {
  return new URL(`pdfjs/${name}/`, new URL(workerUrl, document.baseURI)).href;
}

// The renderer asks for the pieces of the file it needs and gets a copy of
// each (its worker takes ownership of what it gets), so the worker holds only
// what it has read, not a second copy of the whole file, and the caller's
// bytes stay intact.
class PiecesOf extends PDFDataRangeTransport {
  constructor(private readonly bytes: Uint8Array) {
    super(bytes.length, null);
  }

  override requestDataRange(begin: number, end: number): void {
    this.onDataRange(begin, this.bytes.slice(begin, end));
  }
}

export function loadPdf(bytes: Uint8Array): PDFDocumentLoadingTask {
  return getDocument({
    range: new PiecesOf(bytes),
    // Fetching the rest in the background would fill the worker's copy after all.
    disableAutoFetch: true,
    worker: worker(),
    isEvalSupported: false,
    cMapUrl: assetDir("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: assetDir("standard_fonts"),
    wasmUrl: assetDir("wasm"),
    iccUrl: assetDir("iccs"),
    enableXfa: false,
    // Pictures reach the page as their pixels, drawn here, not as bitmaps the
    // worker paints on canvases of its own: the webview keeps those canvases
    // and bitmaps long after the page is drawn (with a scanned 50 MB file,
    // some 80 MiB more held once its first pages were shown).
    isOffscreenCanvasSupported: false,
  });
}

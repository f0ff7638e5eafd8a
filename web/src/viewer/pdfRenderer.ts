// The PDF renderer, set up for the shell's policy: no eval, and its worker,
// fonts, character maps and decoders are files of the build fetched by URL.
import { getDocument, GlobalWorkerOptions, PDFWorker, type PDFDocumentLoadingTask } from "pdfjs-dist";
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

// Loads a copy of the bytes: the renderer's worker takes ownership of what it gets.
export function loadPdf(bytes: Uint8Array): PDFDocumentLoadingTask {
  return getDocument({
    data: bytes.slice(),
    worker: worker(),
    isEvalSupported: false,
    cMapUrl: assetDir("cmaps"),
    cMapPacked: true,
    standardFontDataUrl: assetDir("standard_fonts"),
    wasmUrl: assetDir("wasm"),
    iccUrl: assetDir("iccs"),
    enableXfa: false,
  });
}

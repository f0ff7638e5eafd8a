// Opening a 300-page PDF in the page (through the mock backend, as a blob
// reply) against the PDF renderer alone on the same bytes. Prints the time
// to page 1 drawn and the peak canvas bytes and JS heap while going to the
// last page.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { openApp, startHarness, type Page } from "../../web/test-support/browser";
import { openPdfReply } from "../../web/test-support/pdfFixture";
import { heapBytes, median, mib, openPeerPage } from "./peerPage";

const kPageCount = 300;
const kRounds = 5;
// Both pages idle this long after loading before the measured open, as a user would.
const kSettleMs = 1000;
const pdfjsDir = resolve(import.meta.dirname, "../../web/node_modules/pdfjs-dist/build");

const kPeerScript = `
import { getDocument, GlobalWorkerOptions } from "/peer/pdf.mjs";
GlobalWorkerOptions.workerSrc = "/peer/pdf.worker.mjs";
function bytesOf(b64) {
  const s = atob(b64);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i += 1) out[i] = s.charCodeAt(i);
  return out;
}
async function draw(page, canvas) {
  const viewport = page.getViewport({ scale: window.devicePixelRatio || 1 });
  canvas.width = Math.round(viewport.width);
  canvas.height = Math.round(viewport.height);
  document.body.append(canvas);
  await page.render({ canvas, viewport }).promise;
}
window.runPeer = async (token) => {
  const t0 = performance.now();
  const reply = await (await fetch("/__ipc/" + token)).json();
  const doc = await getDocument({ data: bytesOf(reply.bytes_base64), isEvalSupported: false,
    standardFontDataUrl: "/assets/pdfjs/standard_fonts/" }).promise;
  await draw(await doc.getPage(1), document.createElement("canvas"));
  const firstPage = performance.now() - t0;
  for (let n = 2; n <= doc.numPages; n += 1) await draw(await doc.getPage(n), document.createElement("canvas"));
  const canvasBytes = [...document.querySelectorAll("canvas")].reduce((sum, c) => sum + c.width * c.height * 4, 0);
  return { firstPage, canvasBytes };
};
`;

const canvasBytes = (page: Page) =>
  page.evaluate(() => [...document.querySelectorAll("canvas")].reduce((sum, c) => sum + c.width * c.height * 4, 0));

test("opening a 300-page document", async () => {
  const harness = await startHarness();
  const pages = Array.from({ length: kPageCount }, () => ({ width: 595, height: 842 }));
  const reply = openPdfReply("/bench/uc-yuz-sayfa.pdf", pages);
  const results: string[] = [];
  const firstPages = { page: [] as number[], peer: [] as number[] };
  try {
    for (let round = 1; round <= kRounds; round += 1) {
      const app = await openApp(harness, [{ cmd: "open_pdf", answer: { blob: harness.server.addBlob(reply) } }]);
      await app.page.waitForTimeout(kSettleMs);
      // Page 1 is drawn once its frame (blue) shows in the middle row of its canvas.
      const firstPage = await app.page.evaluate(async () => {
        const drawn = () => {
          const c = document.querySelector<HTMLCanvasElement>('canvas[aria-label="Sayfa 1"]');
          if (!c || c.width === 0) return false;
          const row = c.getContext("2d")!.getImageData(0, Math.floor(c.height / 2), c.width, 1).data;
          for (let i = 0; i < row.length; i += 4) if (row[i + 2]! > 200 && row[i]! < 60) return true;
          return false;
        };
        const t0 = performance.now();
        document.querySelector<HTMLButtonElement>('button[aria-label="Aç"]')!.click();
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          if (drawn()) return performance.now() - t0;
        }
      });
      let peakCanvas = await canvasBytes(app.page);
      let peakHeap = await heapBytes(app.page);
      const region = app.page.getByRole("region", { name: "Belge görüntüleyici" });
      for (;;) {
        const done = await region.evaluate((el) => {
          el.scrollTop += el.clientHeight;
          return el.scrollTop + el.clientHeight >= el.scrollHeight;
        });
        await app.page.waitForTimeout(40);
        peakCanvas = Math.max(peakCanvas, await canvasBytes(app.page));
        peakHeap = Math.max(peakHeap, await heapBytes(app.page));
        if (done) break;
      }
      await app.page.getByLabel(`Sayfa ${kPageCount}`, { exact: true }).waitFor();
      firstPages.page.push(firstPage);
      results.push(`page round ${round}: page 1 drawn ${firstPage.toFixed(0)} ms, peak canvas ${mib(peakCanvas)}, peak JS heap ${mib(peakHeap)}`);
      await app.page.context().close();

      const peer = await openPeerPage(harness, kPeerScript, (path) =>
        readFileSync(resolve(pdfjsDir, path === "/peer/pdf.mjs" ? "pdf.min.mjs" : "pdf.worker.min.mjs")),
      );
      await peer.waitForTimeout(kSettleMs);
      const token = harness.server.addBlob(reply);
      const outcome = await peer.evaluate(
        (t) => (window as unknown as { runPeer(t: string): Promise<{ firstPage: number; canvasBytes: number }> }).runPeer(t),
        token,
      );
      const peerHeap = await heapBytes(peer);
      firstPages.peer.push(outcome.firstPage);
      results.push(`peer round ${round}: page 1 drawn ${outcome.firstPage.toFixed(0)} ms, canvas ${mib(outcome.canvasBytes)}, JS heap ${mib(peerHeap)}`);
      await peer.context().close();
    }
  } finally {
    await harness.close();
  }
  const ratio = median(firstPages.page) / median(firstPages.peer);
  results.push(`median page 1: page ${median(firstPages.page).toFixed(0)} ms, peer ${median(firstPages.peer).toFixed(0)} ms (${ratio.toFixed(2)}×)`);
  console.log(results.join("\n"));
});

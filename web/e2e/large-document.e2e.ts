import { afterAll, beforeAll, expect, test } from "vitest";
import { openApp, startHarness, type Harness } from "../test-support/browser";
import { openPdfReply } from "../test-support/pdfFixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPages = Array.from({ length: 40 }, () => ({ width: 595, height: 842 }));

test("a 40-page document from a blob reply: full-height stage, few canvases with pixels, the last page drawn there", async () => {
  const token = harness.server.addBlob(openPdfReply("/b/kirk-sayfa.pdf", kPages));
  const app = await openApp(harness, [{ cmd: "open_pdf", answer: { blob: token } }]);
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
  expect(await app.page.locator(".page-number__count").textContent()).toBe(" / 40");

  const stage = app.page.locator(".doc-canvas__stage");
  expect(await stage.evaluate((el) => el.scrollHeight)).toBe(16 + 40 * (842 + 16));
  const withPixels = () =>
    app.page.locator("canvas").evaluateAll((all) => all.filter((c) => (c as HTMLCanvasElement).width > 0).length);
  expect(await withPixels()).toBeLessThanOrEqual(4);

  await app.page.getByRole("region", { name: "Belge görüntüleyici" }).evaluate((el) => {
    el.scrollTop = el.scrollHeight;
  });
  const last = app.page.getByLabel("Sayfa 40", { exact: true });
  await last.waitFor();
  // Drawn: the page's blue frame shows in the canvas's pixels.
  await expect
    .poll(() =>
      last.evaluate((c) => {
        const canvas = c as HTMLCanvasElement;
        const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < data.length; i += 4) if (data[i + 2]! > 200 && data[i]! < 60) return true;
        return false;
      }),
    )
    .toBe(true);
  expect(await app.page.getByLabel("Sayfa 1", { exact: true }).count()).toBe(0);
  expect(await withPixels()).toBeLessThanOrEqual(4);
  expect(app.consoleErrors).toEqual([]);
});

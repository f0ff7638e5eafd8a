import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { drag, layerOrigin } from "../test-support/drawing";
import { openPdfReply } from "../test-support/pdfFixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

// A 600 × 800 point page: at zoom 1 one hundredth is 6 × 8 pixels.
const kPage = { width: 600, height: 800 };

interface Fraction {
  x: number;
  y: number;
  w: number;
  h: number;
}

async function openPage(): Promise<AppPage> {
  const app = await openApp(harness, [{ cmd: "open_pdf", answer: { ok: true, v: openPdfReply("/b/alan.pdf", [kPage]) } }], {
    viewport: { width: 1280, height: 1100 },
  });
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
  return app;
}

async function fields(app: AppPage): Promise<Fraction[]> {
  return app.page.locator(".placement__field").evaluateAll((els) =>
    els.map((el) => {
      const layer = el.parentElement!;
      const s = (el as HTMLElement).style;
      return {
        x: parseFloat(s.left) / layer.clientWidth,
        y: parseFloat(s.top) / layer.clientHeight,
        w: parseFloat(s.width) / layer.clientWidth,
        h: parseFloat(s.height) / layer.clientHeight,
      };
    }),
  );
}

function expectNear(actual: Fraction | undefined, expected: Fraction, within = 0.005) {
  expect(actual).toBeDefined();
  for (const key of ["x", "y", "w", "h"] as const) expect(Math.abs(actual![key] - expected[key])).toBeLessThanOrEqual(within);
}

describe("placement layer", () => {
  test("drawing, its smallest size and the reverse drag", async () => {
    const app = await openPage();
    await drag(app, [0.1, 0.2], [0.4, 0.3]);
    expectNear((await fields(app))[0], { x: 0.1, y: 0.2, w: 0.3, h: 0.1 });
    expect(await app.page.locator(".placement__field").first().getAttribute("aria-pressed")).toBe("true");

    await drag(app, [0.5, 0.5], [0.509, 0.6]);
    expect(await fields(app)).toHaveLength(1);
    await drag(app, [0.5, 0.5], [0.51, 0.51]);
    expect(await fields(app)).toHaveLength(2);
    expectNear((await fields(app))[1], { x: 0.5, y: 0.5, w: 0.01, h: 0.01 }, 0.0005);

    await drag(app, [0.9, 0.9], [0.6, 0.7]);
    expectNear((await fields(app))[2], { x: 0.6, y: 0.7, w: 0.3, h: 0.2 });
    await app.screenshot("document-with-field");
    expect(app.consoleErrors).toEqual([]);
  });

  test("moving and resizing stop at the page's edges and the smallest size", async () => {
    const app = await openPage();
    await drag(app, [0.1, 0.1], [0.4, 0.2]);
    // Grab the middle and push far past the right edge.
    await drag(app, [0.25, 0.15], [1.5, 0.15]);
    expectNear((await fields(app))[0], { x: 0.7, y: 0.1, w: 0.3, h: 0.1 });

    const handle = app.page.getByLabel("Boyutlandır");
    const o = await layerOrigin(app);
    const hb = (await handle.boundingBox())!;
    await app.page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
    await app.page.mouse.down();
    await app.page.mouse.move(o.x - 50, o.y + 0.5 * o.height, { steps: 4 });
    await app.page.mouse.up();
    expectNear((await fields(app))[0], { x: 0.7, y: 0.1, w: 0.01, h: 0.4 });
    expect(app.consoleErrors).toEqual([]);
  });

  test("a right click removes a field; a click without dragging clears the selection", async () => {
    const app = await openPage();
    await drag(app, [0.1, 0.1], [0.3, 0.2]);
    await drag(app, [0.5, 0.5], [0.7, 0.6]);
    await drag(app, [0.8, 0.8], [0.8, 0.8]);
    expect(await app.page.locator('.placement__field[aria-pressed="true"]').count()).toBe(0);
    expect(await fields(app)).toHaveLength(2);
    await app.page.locator(".placement__field").first().click({ button: "right" });
    expect(await fields(app)).toHaveLength(1);
    expectNear((await fields(app))[0], { x: 0.5, y: 0.5, w: 0.2, h: 0.1 });
    expect(app.consoleErrors).toEqual([]);
  });

  test("fields keep their place on the page at another zoom", async () => {
    const app = await openPage();
    await drag(app, [0.2, 0.3], [0.6, 0.45]);
    const atOne = (await fields(app))[0]!;
    await app.page.getByRole("button", { name: "Yakınlaştır" }).click();
    await app.page.getByRole("button", { name: "Yakınlaştır" }).click();
    await expect.poll(() => app.page.locator(".toolbar__zoom-value").textContent()).toBe("%121");
    expectNear((await fields(app))[0], atOne, 1e-9);
    const field = (await app.page.locator(".placement__field").boundingBox())!;
    const o = await layerOrigin(app);
    expect(Math.abs(field.x - o.x - 0.2 * o.width)).toBeLessThanOrEqual(1);
    expect(o.width).toBeCloseTo(600 * 1.21, 0);
    expect(app.consoleErrors).toEqual([]);
  });

  test("fields stay with their document across tab switches; closing a tab shows the one before it", async () => {
    const app = await openApp(
      harness,
      ["/b/bir.pdf", "/b/iki.pdf"].map((path) => ({
        cmd: "open_pdf",
        when: { path },
        answer: { ok: true as const, v: openPdfReply(path, [kPage]) },
      })),
      { viewport: { width: 1280, height: 1100 }, storage: { "vivu-vevar.recent-files.v1": '["/b/iki.pdf","/b/bir.pdf"]' } },
    );
    await app.page.getByRole("button", { name: /bir\.pdf/ }).click();
    await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
    await drag(app, [0.1, 0.1], [0.3, 0.2]);
    await app.page.getByRole("tab", { name: "Başlangıç" }).click();
    await app.page.getByRole("button", { name: /iki\.pdf/ }).click();
    await app.page.getByRole("tab", { name: "iki.pdf", selected: true }).waitFor();
    expect(await fields(app)).toHaveLength(0);
    await app.page.getByRole("tab", { name: "bir.pdf" }).click();
    await app.page.locator(".placement__field").waitFor();
    expectNear((await fields(app))[0], { x: 0.1, y: 0.1, w: 0.2, h: 0.1 });
    await app.page.getByRole("tab", { name: "iki.pdf" }).click();
    await app.page.keyboard.press("Control+w");
    await app.page.getByRole("tab", { name: "bir.pdf", selected: true }).waitFor();
    await app.page.locator(".placement__field").waitFor();
    expect(await fields(app)).toHaveLength(1);
    expect(app.consoleErrors).toEqual([]);
  });
});

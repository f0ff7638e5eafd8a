import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { drag } from "../test-support/drawing";
import { openPdfReply } from "../test-support/pdfFixture";
import { makePng, pngSize } from "../test-support/pngFixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPngA = makePng(4, 2, [10, 120, 10]).toString("base64");
const kPngB = makePng(4, 2, [10, 10, 160]).toString("base64");
const kPngC = makePng(4, 2, [160, 10, 10]).toString("base64");

const editor = (app: AppPage) => app.page.getByRole("region", { name: "Görünüm", exact: true });
const previewImage = (app: AppPage) => editor(app).getByRole("img", { name: "İmza görünümü önizlemesi" });
const previewButton = (app: AppPage) => editor(app).getByRole("button", { name: "Önizle", exact: true });

async function previewCalls(app: AppPage) {
  return (await app.calls()).filter((c) => c.cmd === "preview_appearance");
}

async function shownPng(app: AppPage): Promise<string | null> {
  const src = await previewImage(app).getAttribute("src");
  return src?.replace("data:image/png;base64,", "") ?? null;
}

describe("appearance preview", () => {
  test("one request after mount; three quick changes give one, 300 ms after the last", async () => {
    const start = Date.parse("2026-03-01T10:00:00Z");
    const app = await openApp(harness, [{ cmd: "preview_appearance", answer: { ok: true, v: kPngA } }], { clock: start });
    await expect.poll(async () => (await previewCalls(app)).length).toBe(1);
    expect((await previewCalls(app))[0]!.args).toMatchObject({ widthPt: 200, heightPt: 80 });
    await app.page.clock.pauseAt(start + 60_000);
    const title = editor(app).getByLabel("Başlık");
    for (const text of ["A", "AB", "ABC"]) {
      await title.fill(text);
      await app.page.clock.runFor(100);
    }
    await app.page.clock.runFor(199);
    expect(await previewCalls(app)).toHaveLength(1);
    await app.page.clock.runFor(1);
    await expect.poll(async () => (await previewCalls(app)).length).toBe(2);
    expect((await previewCalls(app))[1]!.args.policy).toMatchObject({ title: "ABC" });
    expect(app.consoleErrors).toEqual([]);
  });

  test("only the latest request writes and clears busy; a failure shows only while no image is on view", async () => {
    const app = await openApp(harness, [{ cmd: "preview_appearance", answer: { ok: false, v: "çizilemedi" } }]);
    await editor(app).getByText('Önizleme alınamadı. "Önizle" ile yeniden deneyin.').waitFor();

    await app.addRules([{ cmd: "preview_appearance", answer: { pending: true } }]);
    await previewButton(app).click();
    await expect.poll(() => previewButton(app).isDisabled()).toBe(true);
    await editor(app).getByLabel("Başlık").fill("Yeni");
    await expect.poll(async () => (await previewCalls(app)).length).toBe(3);
    // The older answer is dropped and busy stays with the newer request.
    expect(await app.settle("preview_appearance", { ok: true, v: kPngA })).toBe(true);
    await editor(app).getByText("Önizleme hazırlanıyor…").waitFor();
    expect(await previewButton(app).isDisabled()).toBe(true);

    await app.addRules([{ cmd: "preview_appearance", answer: { ok: true, v: kPngC } }]);
    await editor(app).getByLabel("Başlık").fill("Yeni 2");
    await expect.poll(() => shownPng(app)).toBe(kPngC);
    // An answer that arrives after a newer one was shown changes nothing.
    expect(await app.settle("preview_appearance", { ok: true, v: kPngB })).toBe(true);
    await app.page.waitForTimeout(100);
    expect(await shownPng(app)).toBe(kPngC);
    expect(await previewButton(app).isEnabled()).toBe(true);

    await app.addRules([{ cmd: "preview_appearance", answer: { ok: false, v: "çizilemedi" } }]);
    await previewButton(app).click();
    await expect.poll(async () => (await previewCalls(app)).length).toBe(5);
    await expect.poll(() => previewButton(app).isEnabled()).toBe(true);
    expect(await shownPng(app)).toBe(kPngC);
    expect(await editor(app).getByText(/Önizleme alınamadı/).count()).toBe(0);
    await app.screenshot("appearance-text-tab");
    expect(app.consoleErrors).toEqual([]);
  });

  test("the selected field gives the preview its size in points", async () => {
    const app = await openApp(
      harness,
      [
        { cmd: "open_pdf", answer: { ok: true, v: openPdfReply("/b/alan.pdf", [{ width: 600, height: 800 }]) } },
        { cmd: "preview_appearance", answer: { ok: true, v: kPngA } },
      ],
      { viewport: { width: 1280, height: 1100 } },
    );
    await app.page.getByRole("button", { name: "Aç", exact: true }).click();
    await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
    await drag(app, [0.1, 0.2], [0.4, 0.3]);
    await expect
      .poll(async () => {
        const last = (await previewCalls(app)).at(-1)!.args;
        return [Math.round(Number(last.widthPt)), Math.round(Number(last.heightPt))];
      })
      .toEqual([180, 80]);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("appearance layout tab", () => {
  async function layoutTab(rules: Parameters<typeof openApp>[1] = []) {
    const app = await openApp(harness, [...rules, { cmd: "preview_appearance", answer: { ok: true, v: kPngA } }], {
      viewport: { width: 1280, height: 1100 },
    });
    await editor(app).getByRole("tab", { name: "Görsel Yerleşim" }).click();
    return app;
  }

  test("tabs move with the arrows, wrapping, and focus follows", async () => {
    const app = await layoutTab();
    const text = editor(app).getByRole("tab", { name: "Metin" });
    const layout = editor(app).getByRole("tab", { name: "Görsel Yerleşim" });
    await layout.focus();
    for (const [key, selected] of [
      ["ArrowRight", text],
      ["ArrowRight", layout],
      ["ArrowLeft", text],
      ["ArrowLeft", layout],
    ] as const) {
      await app.page.keyboard.press(key);
      expect(await selected.getAttribute("aria-selected")).toBe("true");
      expect(await selected.evaluate((el) => el === document.activeElement)).toBe(true);
    }
    expect(await editor(app).locator("#panel-layout").count()).toBe(1);
    expect(await layout.getAttribute("tabindex")).toBe("0");
    expect(await text.getAttribute("tabindex")).toBe("-1");
  });

  test("a 1,000 × 500 stamp image is stored as a 256 × 128 PNG and its file name shows", async () => {
    const app = await layoutTab([
      { cmd: "store_signature_logo", answer: { ok: true, v: "/home/ayse/.local/share/kalvex/logos/9f86d081.png" } },
    ]);
    await editor(app)
      .getByLabel("Damga görseli dosyası")
      .setInputFiles({ name: "kase.png", mimeType: "image/png", buffer: makePng(1000, 500) });
    await editor(app).getByText("9f86d081.png", { exact: true }).waitFor();
    const stored = (await app.calls()).find((c) => c.cmd === "store_signature_logo")!;
    expect(pngSize(String(stored.args.pngBase64))).toEqual({ width: 256, height: 128 });
    await expect
      .poll(async () => (await previewCalls(app)).at(-1)!.args.policy)
      .toMatchObject({ image_ref: "/home/ayse/.local/share/kalvex/logos/9f86d081.png" });
    await editor(app).getByRole("button", { name: "Kaldır" }).click();
    await editor(app).getByText("Varsayılan: e-imzalıdır görseli").waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test.each([
    ["a refusal of the store", { ok: true as const, v: null }, makePng(40, 20), "image/png"],
    ["a picture the page cannot decode", { ok: true as const, v: "/x/y.png" }, Buffer.from("not a picture"), "image/jpeg"],
    ["a picture above the size limit", { ok: false as const, v: "Görsel çok büyük. Daha küçük bir dosya seçin." }, makePng(40, 20), "image/png"],
  ])("%s shows the one upload error and keeps the policy", async (_, answer, buffer, mimeType) => {
    const app = await layoutTab([{ cmd: "store_signature_logo", answer }]);
    await editor(app).getByLabel("Damga görseli dosyası").setInputFiles({ name: "kase.png", mimeType, buffer });
    await editor(app).getByText("Görsel yüklenemedi. PNG veya JPG deneyin.").waitFor();
    expect(await editor(app).getByText("Varsayılan: e-imzalıdır görseli").count()).toBe(1);
    expect(await editor(app).getByRole("button", { name: "Kaldır" }).count()).toBe(0);
  });

  test("“Üst” sets the width to 50; the emblem off hides its controls and keeps their values", async () => {
    const app = await layoutTab();
    const layoutChoice = editor(app).getByLabel("Görsel konumu");
    await editor(app).getByRole("slider").fill("30");
    await editor(app).getByText("Görsel genişliği (%30)").waitFor();
    await layoutChoice.selectOption({ label: "Üst" });
    await editor(app).getByText("Görsel genişliği (%50)").waitFor();
    await layoutChoice.selectOption({ label: "Sol (varsayılan)" });
    await editor(app).getByText("Görsel genişliği (%50)").waitFor();
    await layoutChoice.selectOption({ label: "Alt" });
    await editor(app).getByLabel("Yazı boyutu").selectOption({ label: "14 punto" });
    await app.screenshot("appearance-layout-tab");

    const emblem = editor(app).getByLabel("e-imzalıdır görselini göster");
    await emblem.uncheck();
    for (const name of ["Görsel konumu", "Yazı boyutu", "Damga görseli dosyası"]) {
      expect(await editor(app).getByLabel(name).count()).toBe(0);
    }
    await expect
      .poll(async () => (await previewCalls(app)).at(-1)!.args.policy)
      .toMatchObject({ show_emblem: false, layout: "image-bottom", image_ratio: 50, font_pt: 14 });
    await emblem.check();
    expect(await layoutChoice.inputValue()).toBe("image-bottom");
    expect(await editor(app).getByLabel("Yazı boyutu").inputValue()).toBe("14");
    expect(app.consoleErrors).toEqual([]);
  });
});

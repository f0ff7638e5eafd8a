import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { openPdfReply } from "../test-support/pdfFixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPath = "/ev/belgeler/üç-sayfalık-sözleşme.pdf";
const kThreePages = [{ width: 595, height: 842 }, { width: 595, height: 842, rotate: 90 }, { width: 595, height: 842 }];
const openThree: MockRule = { cmd: "open_pdf", answer: { ok: true, v: openPdfReply(kPath, kThreePages) } };

async function openFromToolbar(app: AppPage) {
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
}

const pageField = (app: AppPage) => app.page.getByRole("textbox", { name: "Sayfa numarası" });

async function enterPage(app: AppPage, text: string) {
  await pageField(app).fill(text);
  await pageField(app).press("Enter");
}

describe("document viewer", () => {
  test("opening, paging, zooming and closing a three-page document", async () => {
    const app = await openApp(harness, [openThree]);
    await openFromToolbar(app);
    const tab = app.page.getByRole("tablist", { name: "Açık sekmeler" }).getByRole("tab", { selected: true });
    expect(await tab.locator(".tabbar__title").textContent()).toBe("üç-sayfalık-sözle….pdf");
    expect(await pageField(app).inputValue()).toBe("1");
    expect(await app.page.locator(".page-number__count").textContent()).toBe(" / 3");
    expect(await app.page.locator(".toolbar__zoom-value").textContent()).toBe("%100");
    expect(await app.page.getByRole("button", { name: "Önceki sayfa" }).isDisabled()).toBe(true);

    // The rotated page is laid out lying down.
    const second = app.page.locator('[data-page-index="1"]');
    expect(await second.evaluate((el) => [el.clientWidth, el.clientHeight])).toEqual([842, 595]);

    await app.page.getByRole("button", { name: "Yakınlaştır" }).click();
    expect(await app.page.locator(".toolbar__zoom-value").textContent()).toBe("%110");
    await enterPage(app, "3x");
    await expect.poll(() => pageField(app).inputValue()).toBe("3");
    await expect.poll(() => app.page.locator("[data-current]").getAttribute("data-page-index")).toBe("2");
    // The field shows the current page again once the commit has rendered.
    await enterPage(app, "0");
    await expect.poll(() => pageField(app).inputValue()).toBe("1");
    await enterPage(app, "yok");
    await expect.poll(() => pageField(app).inputValue()).toBe("1");

    // The same path again shows the open tab instead of a second one.
    await openFromToolbar(app);
    expect(await app.page.getByRole("tablist", { name: "Açık sekmeler" }).getByRole("tab").count()).toBe(2);
    expect((await app.calls()).filter((c) => c.cmd === "open_pdf")).toHaveLength(2);

    await app.page.keyboard.press("Control+w");
    await app.page.getByRole("heading", { name: "Son Kullanılanlar" }).waitFor();
    expect(await app.page.getByRole("tablist", { name: "Açık sekmeler" }).count()).toBe(0);
    expect(await app.page.getByRole("button", { name: /üç-sayfalık-sözleşme\.pdf/ }).getAttribute("title")).toBe(kPath);
    await app.screenshot("home-with-recent-files");
    expect(app.consoleErrors).toEqual([]);
  });

  test("a failed open from the recent list with a missing file removes the entry", async () => {
    const gone = "/ev/silinmis.pdf";
    const app = await openApp(
      harness,
      [{ cmd: "open_pdf", when: { path: gone }, answer: { ok: false, v: "Dosya bulunamadı. Taşınmış veya silinmiş olabilir." } }],
      { storage: { "vivu-vevar.recent-files.v1": JSON.stringify([gone, "/ev/duran.pdf"]) } },
    );
    await app.page.getByRole("button", { name: /silinmis\.pdf/ }).click();
    await app.page.getByText("Dosya bulunamadı. Taşınmış veya silinmiş olabilir.").waitFor();
    expect(await app.page.getByRole("button", { name: /silinmis\.pdf/ }).count()).toBe(0);
    expect(await app.page.evaluate(() => localStorage.getItem("vivu-vevar.recent-files.v1"))).toBe('["/ev/duran.pdf"]');
    expect(app.consoleErrors).toEqual([]);
  });

  test("Control and the wheel zoom around the point under the pointer", async () => {
    const app = await openApp(harness, [openThree]);
    await openFromToolbar(app);
    const region = app.page.getByRole("region", { name: "Belge görüntüleyici" });
    const box = (await region.boundingBox())!;
    const pointer = { x: box.x + 300, y: box.y + 200 };
    const before = await region.evaluate((el) => ({ x: el.scrollLeft, y: el.scrollTop }));
    await app.page.mouse.move(pointer.x, pointer.y);
    await app.page.keyboard.down("Control");
    await app.page.mouse.wheel(0, -5);
    await app.page.keyboard.up("Control");
    const factor = Math.exp(0.05);
    await expect.poll(() => app.page.locator(".toolbar__zoom-value").textContent()).toBe(`%${Math.round(factor * 100)}`);
    const after = await region.evaluate((el) => ({ x: el.scrollLeft, y: el.scrollTop }));
    // The document point that was under the pointer still is, to a pixel.
    expect(Math.abs((before.y + 200) * factor - 200 - after.y)).toBeLessThanOrEqual(1);
    expect(app.consoleErrors).toEqual([]);
  });

  test("fitting to the width and height, and the single-page mode", async () => {
    const app = await openApp(harness, [openThree]);
    await openFromToolbar(app);
    const region = app.page.getByRole("region", { name: "Belge görüntüleyici" });
    const zoom = async () => Number((await app.page.locator(".toolbar__zoom-value").textContent())!.slice(1));
    await app.page.getByRole("button", { name: "Genişliğe sığdır" }).click();
    const width = await region.evaluate((el) => el.clientWidth);
    await expect.poll(zoom).toBe(Math.round(((width - 24) / 595) * 100));
    await app.page.getByRole("button", { name: "Yüksekliğe sığdır" }).click();
    const height = await region.evaluate((el) => el.clientHeight);
    await expect.poll(zoom).toBe(Math.round(((height - 24) / 842) * 100));

    await app.page.getByRole("button", { name: "Tek sayfa görünümüne geç" }).click();
    await app.page.getByRole("button", { name: "Sonraki sayfa" }).click();
    await expect.poll(() => app.page.locator(".doc-canvas__page").count()).toBe(1);
    expect(await app.page.locator(".doc-canvas__page").getAttribute("data-page-index")).toBe("1");
    expect(await app.page.getByLabel("Sayfa 2", { exact: true }).count()).toBe(1);
    await app.page.getByRole("button", { name: "Çoklu sayfa görünümüne geç" }).click();
    await expect.poll(() => app.page.locator(".doc-canvas__page").count()).toBe(3);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a document the renderer cannot read shows the error panel", async () => {
    const broken = { ...openPdfReply("/b/bozuk.pdf", kThreePages), bytes_base64: Buffer.from("bu bir PDF değil").toString("base64") };
    const app = await openApp(harness, [{ cmd: "open_pdf", answer: { ok: true, v: broken } }]);
    await app.page.getByRole("button", { name: "Aç", exact: true }).click();
    await app.page.getByText("Belge bu yakınlaştırma seviyesinde görüntülenemedi.").waitFor();
    await app.page.getByRole("button", { name: "Yeniden dene" }).click();
    await app.page.getByText("Belge bu yakınlaştırma seviyesinde görüntülenemedi.").waitFor();
    expect(await app.page.locator(".toolbar__zoom-value").textContent()).toBe("%100");
    expect(app.consoleErrors).toEqual([]);
  });
});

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

  test("failed openings after an open document show on home, never that document", async () => {
    const app = await openApp(harness, [openThree]);
    await openFromToolbar(app);
    const home = app.page.getByRole("tab", { name: "Başlangıç" });
    for (const text of ["Dosya boş (0 bayt).", "Bu dosya bir PDF belgesi değil."]) {
      await app.addRules([{ cmd: "open_pdf", answer: { ok: false, v: text } }]);
      await app.page.getByRole("button", { name: "Aç", exact: true }).click();
      await app.page.getByText(text).waitFor();
      expect(await home.getAttribute("aria-selected")).toBe("true");
      expect(await app.page.getByLabel("Sayfa 1", { exact: true }).count()).toBe(0);
      expect(await app.page.locator(".page-number--inert").textContent()).toBe("0 / 0");
      expect(await app.page.getByRole("application", { name: "Alan yerleştirme katmanı" }).count()).toBe(0);
    }
    // The document itself is untouched in its own tab.
    await app.page.getByRole("tab", { name: /üç-sayfalık/ }).click();
    await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test("the current page follows the scroll; paging, zoom and fit go on from it", async () => {
    const five = openPdfReply("/ev/bes-sayfa.pdf", Array.from({ length: 5 }, () => ({ width: 595, height: 842 })));
    const app = await openApp(harness, [{ cmd: "open_pdf", answer: { ok: true, v: five } }]);
    await openFromToolbar(app);
    const region = app.page.getByRole("region", { name: "Belge görüntüleyici" });
    const next = app.page.getByRole("button", { name: "Sonraki sayfa" });
    const current = () => app.page.locator("[data-current]").getAttribute("data-page-index");
    // Whether the current page's box meets the visible part of the region.
    const currentInView = () =>
      region.evaluate((el) => {
        const page = el.querySelector("[data-current]")!.getBoundingClientRect();
        const view = el.getBoundingClientRect();
        return page.bottom > view.top && page.top < view.bottom;
      });

    await enterPage(app, "5");
    await expect.poll(() => next.isDisabled()).toBe(true);
    // Page 3's top at the top of the view: 16 px of padding and two boxes of 842 + 16 px above it.
    await region.evaluate((el) => {
      el.scrollTop = 16 + 2 * (842 + 16);
    });
    await expect.poll(() => pageField(app).inputValue()).toBe("3");
    expect(await current()).toBe("2");
    expect(await next.isDisabled()).toBe(false);
    const scrolled = await region.evaluate((el) => el.scrollTop);
    await app.page.waitForTimeout(200);
    expect(await region.evaluate((el) => el.scrollTop)).toBe(scrolled);

    await app.page.getByRole("button", { name: "Önceki sayfa" }).click();
    await expect.poll(() => pageField(app).inputValue()).toBe("2");
    expect(await region.evaluate((el) => el.scrollTop)).toBe(16 + 842 + 16);

    for (const control of ["Yakınlaştır", "Yakınlaştır", "Genişliğe sığdır", "Uzaklaştır"]) {
      await app.page.getByRole("button", { name: control, exact: true }).click();
      await app.page.waitForTimeout(100);
      expect(await current()).toBe("1");
      expect(await currentInView()).toBe(true);
    }
    expect(await pageField(app).inputValue()).toBe("2");
    expect(app.consoleErrors).toEqual([]);
  });

  test("while a document opens, the opening controls rest and the same path is not opened twice", async () => {
    const big = "/ev/belgeler/büyük-rapor.pdf";
    const app = await openApp(harness, [{ cmd: "open_pdf", answer: { pending: true } }], {
      storage: { "vivu-vevar.recent-files.v1": JSON.stringify([big]) },
    });
    const openPdfCalls = async () => (await app.commands()).filter((c) => c === "open_pdf").length;
    const recent = app.page.getByRole("button", { name: /büyük-rapor\.pdf/ });
    await recent.click();
    await app.page.getByRole("status").filter({ hasText: "Belge açılıyor…" }).getByText("büyük-rapor.pdf").waitFor();
    expect(await app.page.getByRole("button", { name: "Aç", exact: true }).isDisabled()).toBe(true);
    expect(await app.page.getByRole("button", { name: "Belge Aç…" }).isDisabled()).toBe(true);
    await app.page.getByRole("menuitem", { name: "Dosya" }).click();
    const menuOpen = app.page.getByRole("menuitem", { name: "Aç…" });
    expect(await menuOpen.isDisabled()).toBe(true);
    expect(await menuOpen.textContent()).toBe("Aç…");
    await app.page.keyboard.press("Escape");

    // A second click on the same file and the native menu's "Aç…" start nothing.
    await recent.click();
    expect(await app.emit("menu:dosya_ac")).toBe(true);
    await app.page.waitForTimeout(200);
    expect(await openPdfCalls()).toBe(1);

    expect(await app.settle("open_pdf", { ok: true, v: openPdfReply(big, kThreePages) })).toBe(true);
    await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
    expect(await app.page.getByRole("button", { name: "Aç", exact: true }).isDisabled()).toBe(false);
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

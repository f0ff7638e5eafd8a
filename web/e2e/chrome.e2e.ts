import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const focused = (app: AppPage) => app.page.evaluate(() => document.activeElement?.textContent ?? "");

// The share of `panel` in the layout the split keeps in local storage under its id; null while none is stored.
const storedShare = (app: AppPage, panel: string) =>
  app.page.evaluate((panel) => {
    const id = document.querySelector(".split")!.id;
    const key = Object.keys(localStorage).find((k) => k.endsWith(`:${id}`));
    const layout = key ? (JSON.parse(localStorage.getItem(key)!) as Record<string, number>) : {};
    return layout[panel] ?? null;
  }, panel);

describe("menu bar", () => {
  test("keys move through the open menu and between menus", async () => {
    const app = await openApp(harness, []);
    await app.page.getByRole("menuitem", { name: "Dosya" }).click();
    await app.screenshot("file-menu");
    expect(await app.page.getByRole("menuitem", { name: "Kaydet" }).isDisabled()).toBe(true);
    await app.page.keyboard.press("ArrowDown");
    expect(await focused(app)).toBe("Aç…");
    await app.page.keyboard.press("ArrowDown");
    expect(await focused(app)).toBe("Çıkış");
    await app.page.keyboard.press("ArrowDown");
    expect(await focused(app)).toBe("Aç…");
    await app.page.keyboard.press("ArrowLeft");
    await app.page.getByRole("menu", { name: "Yardım" }).waitFor();
    await app.page.keyboard.press("ArrowRight");
    await app.page.getByRole("menu", { name: "Dosya" }).waitFor();
    await app.page.keyboard.press("Escape");
    expect(await app.page.getByRole("menu").count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("menu bar clicks", () => {
  test("a click on the title that the pointer's hover opened keeps it open; a second click closes it", async () => {
    const app = await openApp(harness, []);
    const title = (name: string) => app.page.getByRole("menuitem", { name, exact: true });
    const shownMenus = () => app.page.getByRole("menu").evaluateAll((all) => all.map((m) => m.getAttribute("aria-label")));
    await title("Dosya").click();
    // As a hand does: the pointer reaches the title a moment before the press.
    await title("İmza").hover();
    await app.page.getByRole("menu", { name: "İmza" }).waitFor();
    await title("İmza").click();
    expect(await shownMenus()).toEqual(["İmza"]);
    await title("İmza").click();
    expect(await shownMenus()).toEqual([]);
    // Clicks without a hover between them toggle as before.
    await title("Yardım").click();
    expect(await shownMenus()).toEqual(["Yardım"]);
    await title("Yardım").click();
    expect(await shownMenus()).toEqual([]);

    // "İmza At" with no document open says what is missing.
    await title("İmza").click();
    await app.page.getByRole("menuitem", { name: "İmza At" }).click();
    expect(await app.page.getByRole("status", { name: "Durum çubuğu" }).textContent()).toContain("Önce bir belge açın.");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("tabs", () => {
  async function withTabs(app: AppPage) {
    await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
    await app.page.getByRole("menuitem", { name: "TSA" }).click();
    await app.page.getByRole("menuitem", { name: "İmza" }).click();
    await app.page.getByRole("menuitem", { name: "Toplu İmzala" }).click();
  }

  test("the tab menu counts the tabs besides home and stays 4 px inside the window", async () => {
    const app = await openApp(harness, [], { viewport: { width: 1000, height: 700 } });
    await withTabs(app);
    // The side panel keeps tabs away from the window's edge, so the press
    // near the edge is a synthetic one on a tab.
    const last = app.page.getByRole("tab", { name: "Toplu İmza" });
    const box = (await last.boundingBox())!;
    await last.evaluate((el, y) => {
      el.dispatchEvent(new MouseEvent("contextmenu", { clientX: 998, clientY: y, button: 2, bubbles: true }));
    }, Math.round(box.y + box.height / 2));
    expect(await app.page.locator(".tab-menu").evaluate((el) => el.getBoundingClientRect().top)).toBe(Math.round(box.y + box.height / 2) + 2);
    const menu = app.page.getByRole("menu", { name: "Sekme işlemleri" });
    await menu.waitFor();
    await expect.poll(async () => (await menu.boundingBox())!.x + (await menu.boundingBox())!.width).toBeLessThanOrEqual(996);
    await app.screenshot("tab-menu");
    await app.page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });

    await app.page.getByRole("button", { name: "Sekme işlemleri" }).click();
    const item = app.page.getByRole("menuitem", { name: "Tüm sekmeleri kapat (2)" });
    await item.click();
    expect(await app.page.getByRole("tablist", { name: "Açık sekmeler" }).count()).toBe(0);
    expect(await app.page.getByRole("button", { name: "İmza ekranı" }).getAttribute("aria-pressed")).toBe("true");
    expect(app.consoleErrors).toEqual([]);
  });

  test("Enter and Space activate a tab; its close button closes it without activating", async () => {
    const app = await openApp(harness, []);
    await withTabs(app);
    const tsa = app.page.getByRole("tab", { name: "TSA" });
    await tsa.focus();
    await app.page.keyboard.press("Enter");
    expect(await tsa.getAttribute("aria-selected")).toBe("true");
    const home = app.page.getByRole("tab", { name: "Başlangıç" });
    await home.focus();
    await app.page.keyboard.press("Space");
    expect(await home.getAttribute("aria-selected")).toBe("true");
    await app.page.getByRole("button", { name: "Toplu İmza sekmesini kapat" }).click();
    expect(await home.getAttribute("aria-selected")).toBe("true");
    expect(await app.page.getByRole("tablist", { name: "Açık sekmeler" }).getByRole("tab").count()).toBe(2);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("split", () => {
  test("sizes the user sets are kept over a reload", async () => {
    const app = await openApp(harness, []);
    const side = app.page.getByRole("complementary", { name: "Yan panel" });
    const before = (await side.boundingBox())!.width;
    const handle = app.page.locator(".split__handle");
    const hb = (await handle.boundingBox())!;
    await app.page.mouse.move(hb.x + 3, hb.y + 200);
    await app.page.mouse.down();
    await app.page.mouse.move(hb.x - 80, hb.y + 200, { steps: 6 });
    await app.page.mouse.up();
    const dragged = (await side.boundingBox())!.width;
    expect(dragged).toBeGreaterThan(before + 40);
    // The sizes are saved a moment after the drag: reload once the stored share
    // of the panel the handle controls is the one it shows.
    const controlled = (await handle.getAttribute("aria-controls"))!;
    const shown = Number(await handle.getAttribute("aria-valuenow"));
    await expect.poll(() => storedShare(app, controlled)).toBe(shown);
    await app.page.reload();
    await side.waitFor();
    expect(Math.abs((await side.boundingBox())!.width - dragged)).toBeLessThanOrEqual(2);
    expect(app.consoleErrors).toEqual([]);
  });
});

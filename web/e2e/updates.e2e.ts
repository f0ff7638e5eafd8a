import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kAvailable = { status: "available", version: "0.4.0", notes: "Yeni imza ekranı.\nDaha hızlı doğrulama.", date: "2025-03-07T10:00:00Z" };
const kCheck = (v: unknown): MockRule => ({ cmd: "check_for_update", answer: { ok: true, v } });
const dialog = (app: AppPage) => app.page.getByRole("dialog", { name: "Güncelleme" });
const action = (app: AppPage, name: string) => dialog(app).getByRole("button", { name, exact: true });
const commandCount = async (app: AppPage, cmd: string) => (await app.commands()).filter((c) => c === cmd).length;
const setTheme = (app: AppPage, theme: string) => app.page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);

async function menuCheck(app: AppPage) {
  await app.page.getByRole("menuitem", { name: "Yardım" }).click();
  await app.page.getByRole("menuitem", { name: /Güncelle/ }).click();
}

async function toDownloading(app: AppPage) {
  await menuCheck(app);
  await action(app, "İndir ve Kur").click();
  await dialog(app).getByRole("status").filter({ hasText: "İndiriliyor…" }).waitFor();
}

describe("updates", () => {
  test("the silent check after 1.5 s, a download with and without a size, no closing while busy, the restart", async () => {
    const app = await openApp(harness, [
      kCheck(kAvailable),
      { cmd: "install_update", answer: { pending: true } },
      { cmd: "restart_app", answer: { pending: true } },
    ]);
    await dialog(app).waitFor();
    // The page's timer starts after its ready call.
    const delay = await app.page.evaluate(() => {
      const mock = window.__KALVEX_MOCK_CONTROL__!;
      const at = (cmd: string) => mock.callTimes[mock.calls.findIndex((c) => c.cmd === cmd)]!;
      return at("check_for_update") - at("app_ready");
    });
    expect(delay).toBeGreaterThanOrEqual(1500);
    expect(delay).toBeLessThan(3000);
    expect(await dialog(app).locator("strong").textContent()).toBe("0.4.0");
    expect(await dialog(app).getByText(/^Yüklü sürüm/).textContent()).toBe("Yüklü sürüm: 0.3.2 · Yayın tarihi: 07.03.2025");
    expect(await dialog(app).getByRole("region", { name: "Sürüm notları" }).locator("p").innerText()).toBe(kAvailable.notes);

    await action(app, "İndir ve Kur").click();
    await expect.poll(() => app.emit("update://progress", { downloaded: 5_242_880, total: 10_485_760 })).toBe(true);
    await dialog(app).getByText("%50 · 5,0 MB / 10,0 MB").waitFor();
    const bar = dialog(app).getByRole("progressbar", { name: "İndirme ilerlemesi" });
    expect(await bar.getAttribute("aria-valuenow")).toBe("50");
    for (const theme of ["light", "dark"]) {
      await setTheme(app, theme);
      await app.screenshot(`update-downloading-${theme}`);
    }
    await setTheme(app, "light");
    await app.page.keyboard.press("Escape");
    await app.page.mouse.click(5, 400);
    expect([await dialog(app).count(), await action(app, "İndiriliyor…").isDisabled()]).toEqual([1, true]);

    await app.emit("update://progress", { downloaded: 3_355_443, total: null });
    await dialog(app).getByText("3,2 MB", { exact: true }).waitFor();
    expect([await bar.getAttribute("aria-valuenow"), await bar.getAttribute("class")]).toEqual([null, "update-progress update-progress--unknown"]);

    await app.settle("install_update", { ok: true, v: null });
    await dialog(app).getByText("Güncelleme kuruldu (0.4.0). Yeni sürümü kullanmak için uygulama yeniden başlatılmalı.").waitFor();
    await app.emit("update://progress", { downloaded: 1, total: 2 });
    await action(app, "Şimdi Yeniden Başlat").click();
    await dialog(app).getByText("Uygulama yeniden başlatılıyor…").waitFor();
    await app.page.keyboard.press("Escape");
    expect([await dialog(app).count(), await commandCount(app, "restart_app")]).toEqual([1, 1]);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a native failure shown once, and a package handed to the system's installer", async () => {
    const failing = await openApp(harness, [kCheck(kAvailable), { cmd: "install_update", answer: { ok: false, v: "Güncelleme yüklenemedi (imza doğrulanamadı)." } }]);
    await menuCheck(failing);
    await action(failing, "İndir ve Kur").click();
    const alert = dialog(failing).getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toBe("Güncelleme yüklenemedi (imza doğrulanamadı).");
    await dialog(failing).getByText("Uygulama yüklü sürümüyle çalışmaya devam ediyor. Daha sonra tekrar deneyebilirsiniz.").waitFor();
    await action(failing, "Kapat").click();
    expect(await dialog(failing).count()).toBe(0);

    const path = "/tmp/kalvex-guncelleme/kalvex-masaustu_0.4.0_amd64.deb";
    const app = await openApp(harness, [kCheck(kAvailable), { cmd: "install_update", answer: { pending: true } }]);
    await toDownloading(app);
    await app.settle("install_update", { ok: true, v: { opened: path } });
    await dialog(app).getByText("Güncelleme paketi (0.4.0) doğrulandı ve sistemin paket yükleyicisinde açıldı.", { exact: false }).waitFor();
    expect(await dialog(app).locator("code").textContent()).toBe(`sudo apt install ${path}`);
    expect(await dialog(app).getByRole("button").allTextContents()).toEqual(["Kapat"]);
    for (const theme of ["light", "dark"]) {
      await setTheme(app, theme);
      await app.screenshot(`update-handed-off-${theme}`);
    }
    expect([...failing.consoleErrors, ...app.consoleErrors]).toEqual([]);
  });

  test("the menu's check when up to date, and the settings page's check", async () => {
    const app = await openApp(harness, [kCheck({ status: "up_to_date" })]);
    await menuCheck(app);
    await dialog(app).getByRole("status").filter({ hasText: "Uygulamanız güncel." }).waitFor();
    await action(app, "Kapat").click();

    await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
    await app.page.getByRole("menu", { name: "Ayarlar" }).getByRole("menuitem", { name: "Güncelleme" }).click();
    const page = app.page.locator(".central-stack__pane:not([hidden])");
    await page.getByText("Yüklü sürüm: 0.3.2").waitFor();
    await page.getByRole("button", { name: "Şimdi denetle" }).click();
    await page.getByRole("status").filter({ hasText: "Uygulamanız güncel." }).waitFor();

    // The page's check opens the dialog even after the user closed it once.
    await app.addRules([kCheck(kAvailable)]);
    await page.getByRole("button", { name: "Şimdi denetle" }).click();
    await dialog(app).waitFor();
    await action(app, "Daha Sonra").click();
    await page.getByRole("status").filter({ hasText: "Yeni sürüm mevcut: 0.4.0" }).waitFor();
    await page.getByRole("button", { name: "Yeni sürümü göster (0.4.0)" }).click();
    await dialog(app).getByText("Yeni sürüm mevcut:", { exact: false }).waitFor();

    await app.addRules([{ cmd: "check_for_update", answer: { ok: false, v: "Sunucuya ulaşılamadı." } }]);
    await action(app, "Daha Sonra").click();
    await page.getByRole("button", { name: "Şimdi denetle" }).click();
    await page.getByRole("alert").filter({ hasText: "Güncelleme denetlenemedi: Sunucuya ulaşılamadı." }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

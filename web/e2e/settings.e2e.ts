import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { kSecurityRules } from "../test-support/securityRules";
import { kCert } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kRail = ["Genel", "Token", "TSA", "Doğrulama", "Önbellek", "Güncelleme", "Güvenlik"];

async function openSettings(app: AppPage, page: string) {
  await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
  await app.page.getByRole("menu", { name: "Ayarlar" }).getByRole("menuitem", { name: page }).click();
  await app.page.getByRole("region", { name: "Ayarlar" }).getByRole("heading", { name: page }).waitFor();
}

const rail = (app: AppPage) => app.page.getByRole("navigation", { name: "Ayarlar bölümleri" });
const shownRegion = (app: AppPage) => app.page.locator(".central-stack__pane:not([hidden])");
const themeButton = (app: AppPage, name: string) =>
  shownRegion(app).getByRole("group", { name: "Tema seçimi" }).getByRole("button", { name, exact: true });
const rootTheme = (app: AppPage) => app.page.evaluate(() => document.documentElement.dataset.theme);
const pressed = async (app: AppPage) => {
  const marks = [];
  for (const name of ["Sistem", "Açık", "Koyu"]) marks.push(await themeButton(app, name).getAttribute("aria-pressed"));
  return marks;
};

describe("settings", () => {
  test("the rail's order and current mark, a tab per page, and the theme over a reload", async () => {
    // The rail's last entry opens the security page, which loads its settings.
    const app = await openApp(harness, kSecurityRules, { storage: { "vivu-vevar.theme": "blue" }, colorScheme: "dark" });
    await openSettings(app, "Genel");
    expect(await rail(app).getByRole("button").allTextContents()).toEqual(kRail);
    expect(await rail(app).locator("[aria-current=page]").textContent()).toBe("Genel");

    // A stored value the page does not know reads as the system's appearance.
    expect(await pressed(app)).toEqual(["true", "false", "false"]);
    expect(await rootTheme(app)).toBe("dark");
    await app.screenshot("settings-genel-dark");

    // The system turning light while the page runs changes nothing.
    await app.page.emulateMedia({ colorScheme: "light" });
    expect(await rootTheme(app)).toBe("dark");
    await themeButton(app, "Açık").click();
    expect([await rootTheme(app), ...(await pressed(app))]).toEqual(["light", "false", "true", "false"]);
    await app.screenshot("settings-genel-light");
    await themeButton(app, "Koyu").click();
    expect(await app.page.evaluate(() => localStorage.getItem("vivu-vevar.theme"))).toBe("dark");

    // Every rail entry opens its own tab; the rail marks the page it shows.
    await shownRegion(app).getByRole("navigation", { name: "Ayarlar bölümleri" }).getByRole("button", { name: "Önbellek" }).click();
    await shownRegion(app).getByRole("heading", { name: "Önbellek" }).waitFor();
    expect(await shownRegion(app).locator("[aria-current=page]").textContent()).toBe("Önbellek");
    await shownRegion(app).getByRole("navigation").getByRole("button", { name: "Güvenlik" }).click();
    await shownRegion(app).getByRole("heading", { name: "Güvenlik" }).waitFor();
    const tabs = await app.page.getByRole("tablist", { name: "Açık sekmeler" }).getByRole("tab").allTextContents();
    expect(tabs.filter((t) => ["Genel", "Önbellek", "Güvenlik"].some((name) => t.startsWith(name)))).toHaveLength(3);

    await app.page.reload();
    await app.page.getByRole("menubar", { name: "Uygulama menüsü" }).waitFor();
    await expect.poll(() => rootTheme(app)).toBe("dark");
    expect(app.consoleErrors).toEqual([]);
  });

  test("the consent switch: its reading, busy while a change runs, a failed change and a failed read", async () => {
    const app = await openApp(harness, [{ cmd: "telemetry_set_consent", answer: { pending: true } }]);
    await openSettings(app, "Genel");
    const box = app.page.getByRole("checkbox", { name: "Hata teşhis raporlarını gönder" });
    await expect.poll(() => box.isChecked()).toBe(true);
    await box.click();
    await expect.poll(() => box.isDisabled()).toBe(true);
    expect((await app.calls()).find((c) => c.cmd === "telemetry_set_consent")?.args).toEqual({ consent: false });
    await app.settle("telemetry_set_consent", { ok: true, v: null });
    await expect.poll(() => box.isDisabled()).toBe(false);
    expect(await box.isChecked()).toBe(false);

    await app.addRules([{ cmd: "telemetry_set_consent", answer: { ok: false, v: "Ayar kaydedilemedi." } }]);
    await box.click();
    await expect.poll(() => box.isDisabled()).toBe(false);
    expect(await box.isChecked()).toBe(false);
    expect(await app.page.getByRole("alert").count()).toBe(0);

    const unreadable = await openApp(harness, [{ cmd: "telemetry_consent_status", answer: { ok: false, v: "okunamadı" } }]);
    await openSettings(unreadable, "Genel");
    await unreadable.page.getByRole("alert").filter({ hasText: "Mevcut tercih okunamadı. Lütfen tekrar deneyin." }).waitFor();
    const clear = unreadable.page.getByRole("checkbox", { name: "Hata teşhis raporlarını gönder" });
    expect([await clear.isChecked(), await clear.isDisabled()]).toEqual([false, true]);
  });

  test("Önbellek counts the recent documents and clears them", async () => {
    const app = await openApp(harness, [], { storage: { "vivu-vevar.recent-files.v1": JSON.stringify(["/tmp/a.pdf", "/tmp/b.pdf"]) } });
    await openSettings(app, "Önbellek");
    const page = shownRegion(app);
    const clear = page.getByRole("button", { name: "Son belgeler listesini temizle" });
    expect(await page.locator("strong").textContent()).toBe("2");
    await clear.click();
    await page.getByRole("status").filter({ hasText: "Son belgeler listesi temizlendi." }).waitFor();
    expect([await page.locator("strong").textContent(), await clear.isDisabled()]).toEqual(["0", true]);
    expect(await app.page.evaluate(() => localStorage.getItem("vivu-vevar.recent-files.v1"))).toBe("[]");
  });

  test("the device view without card software and with a certificate", async () => {
    const noDriver: MockRule[] = [
      { cmd: "token_status", answer: { ok: true, v: { middleware_found: false, middleware: null, token_present: false, cert_count: 0 } } },
    ];
    const app = await openApp(harness, noDriver);
    await openSettings(app, "Token");
    await shownRegion(app).getByRole("button", { name: "Cihaz / Token testini aç" }).click();
    const view = app.page.getByRole("region", { name: "Cihaz/Token" });
    await view.getByText("Bilinen bir e-imza kart sürücüsü (PKCS#11) bulunamadı.", { exact: false }).waitFor();
    expect(await view.locator(".device-view__summary dd").allTextContents()).toEqual(["Bulunamadı", "Yok", "0"]);
    await view.getByRole("button", { name: "Kurulum Sihirbazı'nı aç" }).click();
    await expect.poll(() => app.page.getByRole("dialog", { name: "Sürücü Kurulum Sihirbazı" }).count()).toBe(1);

    const withCert = await openApp(harness, [
      { cmd: "token_status", answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: true, cert_count: 1 } } },
      { cmd: "list_certificates", answer: { ok: true, v: [{ ...kCert, valid_from: "kein Datum" }] } },
    ]);
    await withCert.page.getByRole("menuitem", { name: "Yardım" }).click();
    await withCert.page.getByRole("menuitem", { name: /Cihaz/ }).click();
    const card = withCert.page.getByRole("article", { name: kCert.subject_cn });
    await card.waitFor();
    expect(await withCert.page.locator(".device-view__summary dd").allTextContents()).toEqual(["AKİS (TÜBİTAK)", "Var", "1"]);
    expect(await card.locator("dd").allTextContents()).toEqual([
      kCert.issuer_cn,
      "kein Datum – 4 May 2027",
      kCert.subject,
      kCert.issuer,
      kCert.thumbprint,
      kCert.ckaid_hex,
    ]);
    await withCert.screenshot("device-view");
    expect([...app.consoleErrors, ...withCert.consoleErrors]).toEqual([]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kFirstStart = [
  { cmd: "driver_status", answer: { ok: true as const, v: { modules: [], anyFound: false, bitnessMismatch: false, readerServiceDown: false } } },
  { cmd: "telemetry_consent_status", answer: { ok: true as const, v: "never_asked" } },
  { cmd: "check_for_update", answer: { ok: true as const, v: { status: "available", version: "0.4.0" } } },
];
const tour = (app: AppPage) => app.page.getByRole("dialog", { name: "Kalvex Masaüstü tanıtımı" });
const stepCount = (app: AppPage) => tour(app).locator(".onboarding__stepcount").textContent();

describe("first start", () => {
  test("the tour alone, paged through; Escape marks it seen and the wizard opens; no consent, no update check", async () => {
    const app = await openApp(harness, kFirstStart, { firstStart: true, viewport: { width: 1280, height: 800 } });
    await tour(app).waitFor();
    const back = tour(app).getByRole("button", { name: "Geri" });
    expect([await back.isDisabled(), await stepCount(app)]).toEqual([true, "Adım 1 / 5"]);
    expect(await app.page.getByRole("dialog").count()).toBe(1);
    for (const theme of ["light", "dark"]) {
      await app.page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      await app.screenshot(`tour-slide1-${theme}`);
    }
    const next = tour(app).getByRole("button", { name: "İleri" });
    for (let i = 0; i < 4; i++) await next.click();
    expect(await stepCount(app)).toBe("Adım 5 / 5");
    expect(await tour(app).getByRole("heading").textContent()).toBe("Tasarımdan gelen güvenlik");
    expect(await tour(app).getByRole("button", { name: "Başlayalım" }).count()).toBe(1);
    await app.screenshot("tour-slide5-dark");
    await app.page.mouse.click(5, 5);
    expect(await tour(app).count()).toBe(1);

    await app.page.keyboard.press("Escape");
    await tour(app).waitFor({ state: "detached" });
    expect(await app.page.evaluate(() => localStorage.getItem("vivu-vevar.onboarding-seen.v1"))).toBe("1");
    await app.page.getByRole("dialog", { name: "Sürücü Kurulum Sihirbazı" }).waitFor();
    await app.page.waitForTimeout(2000);
    const commands = await app.commands();
    expect(commands).not.toContain("check_for_update");
    expect(await app.page.getByRole("dialog", { name: "Hata Raporlama Tercihi" }).count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

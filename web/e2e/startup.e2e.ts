import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type Harness } from "../test-support/browser";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kNeverAsked = [{ cmd: "telemetry_consent_status", answer: { ok: true as const, v: "never_asked" } }];

describe("start-up", () => {
  test("app_ready is the first command; a thrown error is logged and shows the window", async () => {
    const app = await openApp(harness, []);
    await app.page.getByRole("menubar", { name: "Uygulama menüsü" }).waitFor();
    expect((await app.commands())[0]).toBe("app_ready");
    expect(app.consoleErrors).toEqual([]);

    await app.page.evaluate(() => setTimeout(() => { throw new Error("beklenmedik durum"); }, 0));
    await expect.poll(() => app.commands()).toContain("force_show");
    const reports = (await app.calls()).filter((c) => c.cmd === "log_client_error").map((c) => c.args.message);
    expect(reports).toContain("Error: beklenmedik durum");
    expect(app.consoleErrors).toEqual(["pageerror: beklenmedik durum"]);
  });

  test("the consent dialog asks on never_asked; Escape answers no once", async () => {
    const app = await openApp(harness, kNeverAsked);
    const dialog = app.page.getByRole("dialog", { name: "Hata Raporlama Tercihi" });
    await dialog.waitFor();
    await app.screenshot("consent-dialog");
    await expect.poll(() => app.page.evaluate(() => document.activeElement?.textContent)).toBe("Şimdilik Kapalı Kalsın");
    await app.page.keyboard.press("Escape");
    await app.page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    const answers = (await app.calls()).filter((c) => c.cmd === "telemetry_set_consent");
    expect(answers.map((c) => c.args)).toEqual([{ consent: false }]);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a double click on Etkinleştir sends one answer", async () => {
    const app = await openApp(harness, [
      ...kNeverAsked,
      { cmd: "telemetry_set_consent", answer: { pending: true } },
    ]);
    await app.page.getByRole("button", { name: "Etkinleştir" }).dblclick();
    const answers = (await app.calls()).filter((c) => c.cmd === "telemetry_set_consent");
    expect(answers.map((c) => c.args)).toEqual([{ consent: true }]);
    expect(await app.page.getByRole("button", { name: "Etkinleştir" }).isDisabled()).toBe(true);
    expect(app.consoleErrors).toEqual([]);
  });

  test("no consent dialog while the set-up wizard is shown", async () => {
    const app = await openApp(harness, [
      ...kNeverAsked,
      { cmd: "driver_status", answer: { ok: true, v: { modules: [], anyFound: false, bitnessMismatch: false, readerServiceDown: false } } },
    ]);
    await app.page.getByRole("dialog", { name: "Sürücü Kurulum Sihirbazı" }).waitFor();
    await expect.poll(() => app.commands()).toContain("telemetry_consent_status");
    await app.page.waitForTimeout(100);
    expect(await app.page.getByRole("dialog", { name: "Hata Raporlama Tercihi" }).count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });

  test("the about dialog shows the version and gives the focus back after Escape", async () => {
    const app = await openApp(harness, []);
    const help = app.page.getByRole("menuitem", { name: "Yardım" });
    await help.focus();
    await expect.poll(() => app.emit("menu:yardim_hakkinda")).toBe(true);
    const dialog = app.page.getByRole("dialog", { name: "Hakkında" });
    await dialog.getByText("Sürüm 0.3.2").waitFor();
    expect(await app.page.evaluate(() => document.activeElement?.textContent)).not.toBe("Yardım");
    await app.screenshot("about-dialog");
    await app.page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await app.page.evaluate(() => document.activeElement?.textContent)).toBe("Yardım");
    expect(app.consoleErrors).toEqual([]);
  });

  test("all seventeen native menu events are subscribed and routed", async () => {
    const app = await openApp(harness, []);
    await expect.poll(async () => (await app.commands()).filter((c) => c === "plugin:event|listen").length).toBe(18);
    expect(await app.emit("menu:imza_dogrula")).toBe(true);
    await app.page.getByRole("tab", { name: "Belge Doğrula" }).waitFor();
    expect(await app.emit("menu:dosya_kaydet")).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("the splash page shows its status and calls no command", async () => {
    const app = await openApp(harness, [], { viewport: { width: 420, height: 280 } });
    await app.page.goto(`${harness.server.origin}/splash.html`);
    await app.page.getByRole("status", { name: "Yükleniyor" }).getByText("Başlatılıyor…").waitFor();
    await app.page.getByRole("img", { name: "Kalvex" }).waitFor();
    expect(await app.commands()).toEqual([]);
    expect(app.consoleErrors).toEqual([]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { kSignedIn } from "../test-support/signInRules";
import { kSecurityRules, kStepUpCode, kStepUpToken, prefs, trusted } from "../test-support/securityRules";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kSession: MockRule = { cmd: "restore_session", answer: { ok: true, v: kSignedIn } };

async function openSecurity(rules: MockRule[], clock?: number): Promise<AppPage> {
  const app = await openApp(harness, [kSession, ...rules, ...kSecurityRules], clock === undefined ? {} : { clock });
  await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
  await app.page.getByRole("menuitem", { name: "Güvenlik" }).click();
  await app.page.getByRole("heading", { name: "Güvenlik" }).waitFor();
  return app;
}

const radio = (app: AppPage, label: string) => app.page.getByRole("radio", { name: label });
const sets = async (app: AppPage) => (await app.calls()).filter((c) => c.cmd === "security_prefs_set");

// No step-up token or code in storage, the console or an error report.
async function leaksNothing(app: AppPage) {
  const stored = await app.page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  for (const secret of [kStepUpToken, kStepUpCode]) {
    expect(stored.includes(secret)).toBe(false);
    expect(await secretLeaked(app, secret)).toBe(false);
  }
}

describe("security settings", () => {
  test("shortening saves at once; the selected radio sends nothing; a stored 14 selects none", async () => {
    const app = await openSecurity([
      { cmd: "security_prefs_set", when: { days: 7 }, answer: { ok: true, v: { desktop_session_days: 7, trusted_device: null } } },
      prefs(14),
    ]);
    await app.page.getByText("Bu bilgisayar: Hatırlanıyor · 5 Mart 2026 tarihine kadar").waitFor();
    for (const label of ["7 gün", "30 gün", "90 gün", "1 yıl"]) expect(await radio(app, label).isChecked()).toBe(false);
    await app.screenshot("security-loaded");
    await radio(app, "7 gün").click();
    await expect.poll(async () => radio(app, "7 gün").isChecked()).toBe(true);
    await expect.poll(async () => (await radio(app, "7 gün").isDisabled())).toBe(false);
    await radio(app, "7 gün").click();
    expect((await sets(app)).map((c) => c.args)).toEqual([{ days: 7 }]);
    expect(app.consoleErrors).toEqual([]);
    await leaksNothing(app);
  });

  test("lengthening: the step-up, a wrong code, then the right one; the token is sent once and kept nowhere", async () => {
    const app = await openSecurity([]);
    await expect.poll(async () => radio(app, "7 gün").isChecked()).toBe(true);
    await radio(app, "30 gün").click();
    const group = app.page.getByRole("region", { name: "Doğrulama" });
    await group.getByText("+90 5** *** ** 67", { exact: false }).waitFor();
    expect(await radio(app, "30 gün").isChecked()).toBe(true);
    expect(await radio(app, "90 gün").isDisabled()).toBe(true);
    await app.screenshot("security-step-up");

    const code = group.getByRole("textbox");
    await code.fill("111111");
    await code.press("Enter");
    await group.getByText("Doğrulama kodu geçersiz veya süresi dolmuş.").waitFor();
    await code.fill(kStepUpCode);
    await code.press("Enter");
    await group.waitFor({ state: "detached" });
    expect(await radio(app, "30 gün").isChecked()).toBe(true);
    expect((await sets(app)).map((c) => c.args)).toEqual([{ days: 30 }, { days: 30, stepUpToken: kStepUpToken }]);
    await leaksNothing(app);
  });

  test("cancelling the step-up or failing to start it restores the confirmed value", async () => {
    const app = await openSecurity([]);
    await expect.poll(async () => radio(app, "7 gün").isChecked()).toBe(true);
    await radio(app, "1 yıl").click();
    const group = app.page.getByRole("region", { name: "Doğrulama" });
    await group.getByRole("button", { name: "Vazgeç" }).click();
    await group.waitFor({ state: "detached" });
    expect(await radio(app, "7 gün").isChecked()).toBe(true);

    await app.addRules([{ cmd: "security_step_up_init", answer: { ok: false, v: "Yeni kod için 42 saniye bekleyin." } }]);
    await radio(app, "1 yıl").click();
    await app.page.getByRole("alert").filter({ hasText: "Yeni kod için 42 saniye bekleyin." }).waitFor();
    expect(await radio(app, "7 gün").isChecked()).toBe(true);
    await leaksNothing(app);
  });

  test("a resent code asks for a new step-up and waits 60 s before the next one", async () => {
    const app = await openSecurity([], Date.parse("2026-03-01T10:00:00Z"));
    await expect.poll(async () => radio(app, "7 gün").isChecked()).toBe(true);
    await radio(app, "30 gün").click();
    const resend = app.page.getByRole("button", { name: /^Kodu tekrar gönder/ });
    await resend.click();
    await app.page.getByText("Yeni doğrulama kodu gönderildi.").waitFor();
    expect(await resend.textContent()).toBe("Kodu tekrar gönder (60)");
    expect((await app.calls()).filter((c) => c.cmd === "security_step_up_init").map((c) => c.args)).toEqual([
      { method: "phone_otp" },
      { method: "phone_otp" },
    ]);
    await app.page.clock.runFor(59_000);
    await expect.poll(() => resend.textContent()).toBe("Kodu tekrar gönder (1)");
    await app.page.clock.runFor(1_000);
    await expect.poll(() => resend.isEnabled()).toBe(true);
    await leaksNothing(app);
  });

  test("a failed load disables every radio; a failed device status offers a retry", async () => {
    const app = await openSecurity([
      { cmd: "security_prefs_get", answer: { ok: false, v: "Oturum süresi doldu. Lütfen tekrar giriş yapın." } },
      { cmd: "security_device_status", answer: { ok: false, v: "x" } },
    ]);
    await app.page.getByRole("alert").filter({ hasText: "Oturum süresi doldu." }).waitFor();
    for (const label of ["7 gün", "30 gün", "90 gün", "1 yıl"]) {
      expect(await radio(app, label).isDisabled()).toBe(true);
      expect(await radio(app, label).isChecked()).toBe(false);
    }
    await app.page.getByText("Cihaz durumu alınamadı.").waitFor();
    await app.addRules([trusted(null)]);
    await app.page.getByRole("button", { name: "Tekrar dene" }).click();
    await app.page.getByText("Bu bilgisayar: Hatırlanıyor", { exact: true }).waitFor();
    await leaksNothing(app);
  });

  test("forgetting this computer: confirm and cancel, a failure, then forgotten and no longer remembered", async () => {
    const app = await openSecurity([{ cmd: "security_device_forget", answer: { ok: false, v: "x" } }]);
    const device = app.page.getByRole("region", { name: "Bu bilgisayar" });
    await device.getByRole("button", { name: "Bu bilgisayarı unut" }).click();
    await device.getByText("Emin misiniz?").waitFor();
    await app.screenshot("security-forget-confirm");
    await device.getByRole("button", { name: "Vazgeç" }).click();
    await device.getByRole("button", { name: "Bu bilgisayarı unut" }).click();
    await device.getByRole("button", { name: "Evet, unut" }).click();
    await device.getByText("Bu bilgisayar unutulamadı. Lütfen tekrar deneyin.").waitFor();

    await app.addRules([
      { cmd: "security_device_forget", answer: { ok: true, v: null } },
      { cmd: "security_device_status", answer: { ok: true, v: { trusted: false, expires_at: null, device_id: null } } },
    ]);
    await device.getByRole("button", { name: "Bu bilgisayarı unut" }).click();
    await device.getByRole("button", { name: "Evet, unut" }).click();
    await device.getByText("Bu bilgisayar unutuldu.").waitFor();
    await device.getByText("Bu bilgisayar: Hatırlanmıyor").waitFor();
    expect(await device.getByRole("button", { name: "Bu bilgisayarı unut" }).count()).toBe(0);
    await app.screenshot("security-forgotten");
    expect((await app.calls()).filter((c) => c.cmd === "security_device_forget")).toHaveLength(2);
    await leaksNothing(app);
  });
});

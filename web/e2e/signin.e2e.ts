import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { kCardReady, kSignedIn } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kChallenge = { kind: "mfa_required", challenge_token: "c-1", masked_phone: "+90 5** *** ** 12", methods: ["phone_otp", "totp"], passkey_only: false, expires_at: null };

const pinSection = (app: AppPage) => app.page.getByRole("region", { name: "PIN" });
const dialog = (app: AppPage, name: string) => app.page.getByRole("dialog", { name });

async function typeLogin(app: AppPage) {
  await pinSection(app).getByRole("button", { name: "İmzalamak için giriş yapın" }).click();
  await dialog(app, "Giriş Yap").waitFor();
  await app.page.getByLabel("E-posta").fill("ayse@ornek.com.tr");
  await app.page.getByLabel("Şifre", { exact: true }).fill("Parola-1");
}

describe("token panel", () => {
  test("no driver, a driver without a card, an error with its retry, then the certificate line", async () => {
    const app = await openApp(harness, [
      { cmd: "token_status", answer: { ok: true, v: { middleware_found: false, middleware: null, token_present: false, cert_count: 0 } } },
    ]);
    const panel = pinSection(app);
    await panel.getByText("Kartınıza uygun bir e-imza sürücüsü (PKCS#11) bulunamadı.", { exact: false }).waitFor();
    await app.screenshot("token-no-driver");
    await panel.getByRole("button", { name: "Kurulum Sihirbazı'nı aç" }).click();
    await app.page.getByRole("dialog", { name: "Sürücü Kurulum Sihirbazı" }).waitFor();
    await app.page.getByRole("button", { name: "Kapat" }).click();

    await app.addRules([{ cmd: "token_status", answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: false, cert_count: 0 } } }]);
    await panel.getByRole("button", { name: "Yenile" }).click();
    await panel.getByText("Bir kart sürücüsü (AKİS (TÜBİTAK)) algılandı. USB e-imzanızı takın; zaten takılıysa çıkarıp yeniden takın.").waitFor();
    expect(await panel.getByRole("button", { name: "Kurulum Sihirbazı'nı aç" }).count()).toBe(0);
    await app.screenshot("token-no-card");

    await app.addRules([{ cmd: "token_status", answer: { ok: false, v: "Kart okuyucu yanıt vermiyor." } }]);
    await panel.getByRole("button", { name: "Yenile" }).click();
    expect(await panel.getByRole("alert").textContent()).toBe("Kart okuyucu yanıt vermiyor.");
    await app.screenshot("token-error");

    await app.addRules(kCardReady);
    await panel.getByRole("button", { name: "Yenile" }).click();
    const select = panel.getByRole("combobox", { name: "Sertifika" });
    await select.waitFor();
    expect(await select.locator("option").allTextContents()).toEqual(["AYŞE YILMAZ · Kalvex Test Kök · geçerlilik sonu 04.05.2027"]);
    expect(await panel.getByRole("button", { name: "Yenile" }).getAttribute("title")).toBe("Kartı yeniden algıla (USB değiştirdiyseniz)");
    await app.screenshot("token-ready");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("sign-in", () => {
  test("login, two-factor with a rejected then a good code, signed in; the password reaches no report", async () => {
    const app = await openApp(harness, [
      ...kCardReady,
      {
        cmd: "auth_login",
        answer: { ok: true, v: kChallenge },
      },
      { cmd: "auth_verify_mfa", when: { code: "111111" }, answer: { ok: false, v: "Doğrulama kodu hatalı." } },
      { cmd: "auth_verify_mfa", when: { code: "222222" }, answer: { ok: true, v: kSignedIn } },
    ]);
    await typeLogin(app);
    await app.screenshot("login-form");
    await dialog(app, "Giriş Yap").getByRole("button", { name: "Giriş Yap" }).click();
    await dialog(app, "Doğrulama").waitFor();
    expect(await app.page.getByLabel("Yöntem").locator("option").allTextContents()).toEqual(["Telefon (SMS)", "Doğrulama uygulaması"]);
    await app.page.getByLabel("Doğrulama kodu").fill("111111");
    await app.page.keyboard.press("Enter");
    expect(await app.page.getByRole("alert").textContent()).toBe("Doğrulama kodu hatalı.");
    await app.screenshot("login-two-factor");
    await app.page.getByLabel("Doğrulama kodu").fill("222222");
    await app.page.getByRole("button", { name: "Doğrula", exact: true }).click();
    await dialog(app, "Doğrulama").waitFor({ state: "detached" });
    await pinSection(app).getByRole("button", { name: "İmzalamak için giriş yapın" }).waitFor({ state: "detached" });

    const calls = await app.calls();
    expect(calls.find((c) => c.cmd === "auth_login")?.args).toEqual({ email: "ayse@ornek.com.tr", password: "Parola-1", rememberMe: true, rememberDevice: false });
    expect(await secretLeaked(app, "Parola-1")).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("set-up required: the notice, and Escape closes it", async () => {
    const app = await openApp(harness, [...kCardReady, { cmd: "auth_login", answer: { ok: true, v: { kind: "setup_required" } } }]);
    await typeLogin(app);
    await dialog(app, "Giriş Yap").getByRole("button", { name: "Giriş Yap" }).click();
    await dialog(app, "Kurulum gerekli").waitFor();
    await app.screenshot("login-setup-notice");
    await app.page.getByRole("button", { name: "Tarayıcıda tamamla" }).click();
    expect((await app.calls()).at(-1)).toEqual({ cmd: "open_external", args: { url: "https://hesap.kalvex.com.tr" } });
    await app.page.mouse.click(5, 5);
    expect(await dialog(app, "Kurulum gerekli").count()).toBe(1);
    await app.page.keyboard.press("Escape");
    await dialog(app, "Kurulum gerekli").waitFor({ state: "detached" });
    expect(app.consoleErrors).toEqual([]);
  });

  test("Escape and the backdrop: registration and the two-factor step ignore the backdrop, Escape goes back, then closes", async () => {
    const app = await openApp(harness, [...kCardReady, { cmd: "auth_login", answer: { ok: true, v: kChallenge } }]);
    await typeLogin(app);
    await dialog(app, "Giriş Yap").getByRole("button", { name: "Kayıt Ol" }).click();
    await dialog(app, "Kayıt Ol").waitFor();
    await app.page.mouse.click(5, 5);
    await app.page.keyboard.press("Escape");
    await dialog(app, "Giriş Yap").waitFor();
    expect(await app.page.getByLabel("Şifre", { exact: true }).inputValue()).toBe("Parola-1");

    await dialog(app, "Giriş Yap").getByRole("button", { name: "Giriş Yap" }).click();
    await dialog(app, "Doğrulama").waitFor();
    await app.page.mouse.click(5, 5);
    expect(await dialog(app, "Doğrulama").count()).toBe(1);
    await app.page.keyboard.press("Escape");
    await dialog(app, "Giriş Yap").waitFor();
    await app.page.keyboard.press("Escape");
    await dialog(app, "Giriş Yap").waitFor({ state: "detached" });
    expect(app.consoleErrors).toEqual([]);
  });

  test("an expired code disables Doğrula; resends cool down for 60 s, or for the answer's retry_after_seconds", async () => {
    const start = Date.parse("2026-03-01T10:00:00Z");
    const app = await openApp(
      harness,
      [
        ...kCardReady,
        { cmd: "auth_login", answer: { ok: true, v: { ...kChallenge, expires_at: "2026-03-01T10:05:00Z" } } },
        { cmd: "auth_resend_otp", answer: { ok: true, v: { masked_phone: "+90 5** *** ** 12", retry_after_seconds: null } } },
      ],
      { clock: start },
    );
    await typeLogin(app);
    await dialog(app, "Giriş Yap").getByRole("button", { name: "Giriş Yap" }).click();
    const verify = app.page.getByRole("button", { name: "Doğrula", exact: true });
    const resend = app.page.getByRole("button", { name: /^Kodu tekrar gönder/ });
    await app.page.getByLabel("Doğrulama kodu").fill("123456");
    await app.page.getByText(/^Kod geçerlilik süresi: 4:\d\d$/).waitFor();
    expect(await verify.isEnabled()).toBe(true);

    await app.page.clock.pauseAt(start + 10 * 60_000);
    await app.page.getByText("Kodun süresi doldu. Yeni bir kod isteyin.").waitFor();
    expect(await verify.isDisabled()).toBe(true);

    await resend.click();
    await app.page.getByRole("status").getByText("Yeni doğrulama kodu gönderildi.").waitFor();
    expect(await resend.textContent()).toBe("Kodu tekrar gönder (60)");
    expect(await app.page.getByText(/Kod geçerlilik süresi|Kodun süresi doldu/).count()).toBe(0);
    await app.page.getByLabel("Doğrulama kodu").fill("123456");
    expect(await verify.isEnabled()).toBe(true);
    await app.page.clock.runFor(59_000);
    await expect.poll(() => resend.textContent()).toBe("Kodu tekrar gönder (1)");
    await app.page.clock.runFor(1_000);
    await expect.poll(() => resend.isEnabled()).toBe(true);

    await app.addRules([{ cmd: "auth_resend_otp", answer: { ok: true, v: { masked_phone: null, retry_after_seconds: 30 } } }]);
    await resend.click();
    await app.page.getByText("Kodu tekrar gönder (30)").waitFor();
    await app.page.clock.runFor(29_000);
    await expect.poll(() => resend.textContent()).toBe("Kodu tekrar gönder (1)");
    await app.page.clock.runFor(1_000);
    await expect.poll(() => resend.textContent()).toBe("Kodu tekrar gönder");
    expect(app.consoleErrors).toEqual([]);
  });

  test("start-up restores a remembered session after the refresh", async () => {
    const app = await openApp(harness, [
      ...kCardReady,
      { cmd: "session_status", answer: { ok: true, v: { ...kSignedIn, logged_in: false } } },
      { cmd: "restore_session", when: { accountId: null }, answer: { ok: true, v: kSignedIn } },
    ]);
    await pinSection(app).getByRole("combobox", { name: "Sertifika" }).waitFor();
    await expect.poll(() => pinSection(app).getByRole("button", { name: "İmzalamak için giriş yapın" }).count()).toBe(0);
    const commands = await app.commands();
    expect(commands.indexOf("session_status")).toBeLessThan(commands.indexOf("restore_session"));
    expect(app.consoleErrors).toEqual([]);
  });

  test("a saved account that fails to restore leaves the list with its message", async () => {
    const app = await openApp(harness, [
      ...kCardReady,
      { cmd: "restore_session", when: { accountId: null }, answer: { ok: false, v: "Kayıtlı oturum yok." } },
      { cmd: "saved_accounts", answer: { ok: true, v: [{ id: "h1", email: "ofis@ornek.com.tr", display_name: "" }] } },
      { cmd: "restore_session", when: { accountId: "h1" }, answer: { ok: false, v: "Yenilenemedi." } },
    ]);
    await pinSection(app).getByRole("button", { name: "İmzalamak için giriş yapın" }).click();
    await app.page.getByRole("button", { name: "ofis@ornek.com.tr hesabıyla devam et" }).click();
    await app.page.getByText("Kaydedilmiş oturum açılamadı. Lütfen şifrenizle giriş yapın.").waitFor();
    expect(await dialog(app, "Giriş Yap").count()).toBe(1);
    await app.page.mouse.click(5, 5);
    await dialog(app, "Giriş Yap").waitFor({ state: "detached" });
    expect(app.consoleErrors).toEqual([]);
  });
});

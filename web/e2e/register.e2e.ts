import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { kCardReady, kSignedIn } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPassword = "Kayıt-Parola-77";
const challenge = (token: string, masked: string) => ({ challenge_token: token, masked_phone: masked, methods: ["phone_otp"], passkey_only: false, expires_at: null });
const kRegistration: MockRule[] = [
  ...kCardReady,
  { cmd: "auth_register", answer: { ok: true, v: { kind: "otp_required", ...challenge("r-1", "+90 5** *** ** 76") } } },
  { cmd: "auth_change_register_phone", when: { challengeToken: "r-1" }, answer: { ok: true, v: challenge("r-2", "+90 5** *** ** 67") } },
  { cmd: "auth_verify_setup_otp", when: { challengeToken: "r-2" }, answer: { ok: true, v: { kind: "complete_pending", message: "Hesap hizmeti şu an yanıt vermiyor." } } },
  { cmd: "auth_complete_setup", answer: { ok: true, v: { kind: "authenticated", ...kSignedIn } } },
];

const dialog = (app: AppPage) => app.page.getByRole("dialog", { name: "Kayıt Ol" });
const signInPrompt = (app: AppPage) =>
  app.page.getByRole("region", { name: "PIN" }).getByRole("button", { name: "İmzalamak için giriş yapın" });

async function openRegistration(app: AppPage) {
  await signInPrompt(app).click();
  await app.page.getByRole("dialog", { name: "Giriş Yap" }).getByRole("button", { name: "Kayıt Ol", exact: true }).click();
  await dialog(app).waitFor();
}

async function fillForm(app: AppPage) {
  const form = dialog(app);
  await form.getByLabel("Ad", { exact: true }).fill("Ayşe");
  await form.getByLabel("Soyad", { exact: true }).fill("Yılmaz");
  await form.getByLabel("E-posta", { exact: true }).fill("ayse@ornek.com.tr");
  await form.getByLabel("Telefon numarası (+90)").fill("0555 123 45 76");
  await form.getByLabel("Şifre", { exact: true }).fill(kPassword);
}

describe("registration", () => {
  test("an unticked terms box sends nothing; the country list reads Turkish names", async () => {
    const app = await openApp(harness, kRegistration);
    await openRegistration(app);
    await fillForm(app);
    const countries = await dialog(app).getByLabel("Ülke kodu").locator("option").allTextContents();
    expect(countries.slice(0, 4)).toEqual(["🇹🇷 Türkiye +90", "🇺🇸 Amerika Birleşik Devletleri +1", "🇬🇧 Birleşik Krallık +44", "🇩🇪 Almanya +49"]);
    expect(await dialog(app).getByLabel("Telefon numarası (+90)").inputValue()).toBe("555 123 45 76");
    await dialog(app).getByRole("button", { name: "Kayıt Ol" }).click();
    await dialog(app)
      .getByRole("alert")
      .getByText("Devam etmek için Kullanım Koşulları, Gizlilik Politikası ve Çerez Politikası'nı kabul etmelisiniz.")
      .waitFor();
    // The country list open over the form, drawn as a list box for the screenshot.
    await dialog(app).getByLabel("Ülke kodu").evaluate((select: HTMLSelectElement) => {
      select.size = 8;
      Object.assign(select.style, { opacity: "1", inset: "auto", top: "100%", left: "0", height: "auto", width: "300px", zIndex: "1" });
    });
    await app.screenshot("register-form-countries");
    expect(await app.commands()).not.toContain("auth_register");
    expect(app.consoleErrors).toEqual([]);
  });

  test("form, code, the number corrected, a new code, the set-up retried, then signed in", async () => {
    const app = await openApp(harness, kRegistration);
    await openRegistration(app);
    await fillForm(app);
    await dialog(app).getByRole("checkbox", { name: /okudum ve kabul ediyorum/ }).check();
    await app.screenshot("register-form");
    await dialog(app).getByRole("button", { name: "Kayıt Ol" }).click();
    await dialog(app).getByText("Doğrulama kodu +90 5** *** ** 76 numarasına gönderildi.").waitFor();
    await app.screenshot("register-code");

    await dialog(app).getByRole("button", { name: "Telefon numarası yanlış mı? Düzelt" }).click();
    const correction = dialog(app).getByRole("form", { name: "Telefon numarasını düzelt" });
    const sendCode = correction.getByRole("button", { name: "Kodu gönder" });
    expect(await sendCode.isDisabled()).toBe(true);
    await correction.getByLabel("Telefon numarası (+90)").fill("+90 555 123 45 67");
    await sendCode.click();
    await dialog(app).getByText("Doğrulama kodu +90 5** *** ** 67 numarasına gönderildi.").waitFor();

    await dialog(app).getByLabel("Doğrulama kodu").fill("654321");
    await dialog(app).getByRole("button", { name: "Doğrula", exact: true }).click();
    await dialog(app)
      .getByText(
        "Telefon numaranız doğrulandı, ancak hesap kurulumu tamamlanamadı: Hesap hizmeti şu an yanıt vermiyor. Tekrar deneyin, kodu yeniden girmeniz gerekmez.",
      )
      .waitFor();
    await app.screenshot("register-pending");
    await dialog(app).getByRole("button", { name: "Tekrar dene" }).click();
    await dialog(app).waitFor({ state: "detached" });
    await signInPrompt(app).waitFor({ state: "detached" });

    const calls = await app.calls();
    const sent = (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    expect(sent("auth_register")).toEqual([
      { email: "ayse@ornek.com.tr", password: kPassword, firstName: "Ayşe", lastName: "Yılmaz", phone: "+905551234576", marketingConsent: false, rememberMe: true },
    ]);
    expect(sent("auth_change_register_phone")).toEqual([{ challengeToken: "r-1", phone: "+905551234567" }]);
    expect(sent("auth_verify_setup_otp")).toEqual([{ challengeToken: "r-2", code: "654321" }]);
    expect(sent("auth_complete_setup")).toHaveLength(1);
    expect(await secretLeaked(app, kPassword)).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("the phone number's country", () => {
  test("the Turkish flag beside the number is drawn in its colours, not as an empty box", async () => {
    const app = await openApp(harness, kRegistration);
    await openRegistration(app);
    const flag = dialog(app).locator(".auth__phone-flag");
    expect(await flag.textContent()).toBe("🇹🇷");
    // The flag drawn with the element's own font stack onto a canvas in black
    // ink: only a colour font brings the flag's red.
    const redPixels = await flag.evaluate(async (el) => {
      const style = getComputedStyle(el);
      const font = `${style.fontSize} ${style.fontFamily}`;
      await document.fonts.load(font, el.textContent!);
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 64;
      const g = canvas.getContext("2d")!;
      g.font = font.replace(style.fontSize, "48px");
      g.fillStyle = "#000";
      g.textBaseline = "top";
      g.fillText(el.textContent!, 4, 4);
      const data = g.getImageData(0, 0, 64, 64).data;
      let red = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i]! > 180 && data[i + 1]! < 80 && data[i + 2]! < 80) red += 1;
      return red;
    });
    expect(redPixels).toBeGreaterThan(200);
    // The page's own face for the flag letters found the installed font.
    const faces = await app.page.evaluate(() =>
      [...document.fonts].filter((f) => f.unicodeRange.includes("1F1E6")).map((f) => `${f.family} ${f.status}`),
    );
    expect(faces).toEqual(["Noto Color Emoji loaded"]);
    await app.screenshot("register-turkish-flag");
    expect(app.consoleErrors).toEqual([]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPresets = [
  { id: "acik", label: "Açık Zaman Damgası", url: "https://tsa.acik.example/tsr", category: "free", auth_required: false, note_tr: "Deneme amaçlı, ücretsiz." },
  { id: "nitelikli", label: "Nitelikli Zaman Damgası Hizmeti", url: "https://qtsa.example.eu/rfc3161", category: "qualified", auth_required: true, note_tr: "Sözleşme ve kimlik gerektirir." },
  { id: "duz", label: "Düz Adresli TSA", url: "http://tsa.duz.example", category: "qualified", auth_required: false, note_tr: "" },
];
const kSecret = "Ğizli-Parola-42";
const kPresetRules: MockRule[] = [{ cmd: "tsa_presets", answer: { ok: true, v: kPresets } }];

async function openTsa(rules: MockRule[], options: Parameters<typeof openApp>[2] = {}): Promise<AppPage> {
  const app = await openApp(harness, [...rules, ...kPresetRules], { viewport: { width: 1280, height: 1100 }, ...options });
  await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
  await app.page.getByRole("menu", { name: "Ayarlar" }).getByRole("menuitem", { name: "TSA" }).click();
  await radio(app, "Kendi zaman damgası sunucum").waitFor();
  return app;
}

const providers = (app: AppPage) => app.page.getByRole("radiogroup", { name: "Zaman damgası sağlayıcısı" });
const radio = (app: AppPage, name: string) => providers(app).getByRole("radio", { name: new RegExp(`^${name}`) });
const button = (app: AppPage, name: string) => app.page.getByRole("button", { name, exact: true });
const field = (app: AppPage, name: string) => app.page.getByRole("textbox", { name }).or(app.page.getByLabel(name, { exact: true }));
const stored = (app: AppPage, key: string) => app.page.evaluate((k) => localStorage.getItem(k), key);
const calls = async (app: AppPage, cmd: string) => (await app.calls()).filter((c) => c.cmd === cmd).map((c) => c.args);

describe("timestamp settings", () => {
  test("a preset's credential comes back after the default; the test button and the password's reach", async () => {
    const app = await openTsa([{ cmd: "tsa_test_connection", answer: { ok: true, v: { ok: true, message_tr: "Zaman damgası alındı.", code: "ok" } } }]);
    expect(await radio(app, "Kalvex Aboneliğim").isChecked()).toBe(true);
    expect(await button(app, "Bağlantıyı test et").isDisabled()).toBe(true);
    await app.page.getByText("Kalvex aboneliği girişinizle çalışır; ayrı bağlantı testi gerekmez.").waitFor();
    expect(await providers(app).locator(".tsa-option__title").allTextContents()).toEqual([
      "Kalvex AboneliğimNitelikli",
      "Açık Zaman DamgasıNitelikli değil",
      "Nitelikli Zaman Damgası HizmetiAB nitelikliKimlik gerekli",
      "Düz Adresli TSAAB nitelikli",
      "Kendi zaman damgası sunucum",
    ]);

    await radio(app, "Nitelikli Zaman Damgası Hizmeti").check();
    await app.page.getByText("Seçilen sağlayıcı adresi: https://qtsa.example.eu/rfc3161").waitFor();
    await field(app, "Kullanıcı adı (opsiyonel)").fill("ayse.yilmaz");
    await field(app, "Parola (opsiyonel)").fill(kSecret);
    await button(app, "Kaydet").first().click();
    await app.page.getByRole("status").filter({ hasText: "Kimlik bilgileri kaydedildi." }).waitFor();
    expect(await calls(app, "tsa_set_custom_credential")).toEqual([{ url: "https://qtsa.example.eu/rfc3161", username: "ayse.yilmaz", password: kSecret }]);

    await radio(app, "Kalvex Aboneliğim").check();
    expect(await stored(app, "vivu-vevar.tsa.selection")).toBeNull();
    await radio(app, "Nitelikli Zaman Damgası Hizmeti").check();
    expect(await field(app, "Kullanıcı adı (opsiyonel)").inputValue()).toBe("ayse.yilmaz");
    expect(await field(app, "Parola (opsiyonel)").getAttribute("placeholder")).toBe("Kayıtlı (değiştirmek için yeniden girin)");
    expect(JSON.parse((await stored(app, "vivu-vevar.tsa.selection"))!)).toEqual({
      id: "nitelikli",
      kind: "direct",
      url: "https://qtsa.example.eu/rfc3161",
      useStoredCredential: true,
    });
    await button(app, "Bağlantıyı test et").click();
    await app.page.getByRole("status").filter({ hasText: "Zaman damgası alındı." }).waitFor();
    expect((await calls(app, "tsa_test_connection"))[0]).toEqual({ url: "https://qtsa.example.eu/rfc3161", username: "ayse.yilmaz", password: null });
    for (const theme of ["light", "dark"] as const) {
      await app.page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      await app.screenshot(`tsa-stored-credential-${theme}`);
    }
    const storage = await app.page.evaluate(() => JSON.stringify({ ...localStorage }));
    expect(storage.includes(kSecret) || (await secretLeaked(app, kSecret))).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a refused credential for an http address, and a clear that fails, then succeeds", async () => {
    const kRefused = "Kimlik bilgisi yalnızca https adresleri için saklanabilir.";
    const app = await openTsa([
      { cmd: "tsa_set_custom_credential", answer: { ok: false, v: kRefused } },
      { cmd: "tsa_clear_custom_credential", answer: { ok: false, v: "Kimlik bilgileri silinemedi." } },
    ], { storage: {
      "vivu-vevar.tsa.selection": JSON.stringify({ id: "custom", kind: "direct", url: "https://tsa.kurum.local", useStoredCredential: true }),
      "vivu-vevar.tsa.custom": JSON.stringify({ url: "https://tsa.kurum.local", username: "ayse", hasPassword: true }),
    } });
    await radio(app, "Düz Adresli TSA").check();
    await field(app, "Parola (opsiyonel)").fill(kSecret);
    await button(app, "Kaydet").first().click();
    await app.page.getByRole("alert").filter({ hasText: kRefused }).waitFor();
    expect(await stored(app, "vivu-vevar.tsa.custom")).toContain("tsa.kurum.local");

    await radio(app, "Kendi zaman damgası sunucum").check();
    expect(await field(app, "Adres (URL)").inputValue()).toBe("https://tsa.kurum.local");
    await button(app, "Temizle").click();
    await app.page.getByRole("alert").filter({ hasText: "Kimlik bilgileri silinemedi." }).waitFor();
    expect(await field(app, "Adres (URL)").inputValue()).toBe("https://tsa.kurum.local");
    expect(await stored(app, "vivu-vevar.tsa.custom")).toContain('"hasPassword":true');

    await app.addRules([{ cmd: "tsa_clear_custom_credential", answer: { ok: true, v: null } }]);
    await button(app, "Temizle").click();
    await expect.poll(() => radio(app, "Kalvex Aboneliğim").isChecked()).toBe(true);
    expect([await stored(app, "vivu-vevar.tsa.custom"), await stored(app, "vivu-vevar.tsa.selection")]).toEqual([null, null]);
    expect(await secretLeaked(app, kSecret)).toBe(false);
  });

  test("the own authority without an address, and the archive address", async () => {
    const app = await openTsa([]);
    await radio(app, "Kendi zaman damgası sunucum").check();
    expect(await stored(app, "vivu-vevar.tsa.selection")).toBeNull();
    await button(app, "Kaydet").first().click();
    await app.page.getByRole("alert").filter({ hasText: "Geçersiz adres. http:// veya https:// ile başlamalı." }).waitFor();
    await field(app, "Adres (URL)").fill("x");
    expect(await app.page.getByRole("alert").count()).toBe(0);

    const archive = app.page.getByRole("group", { name: "Gelişmiş: arşiv zaman damgası (B-LTA)" });
    const address = archive.getByRole("textbox", { name: "Arşiv TSA adresi (opsiyonel)" });
    const save = archive.getByRole("button", { name: "Kaydet" });
    await address.fill("ftp://arsiv.example");
    await save.click();
    await archive.getByRole("alert").filter({ hasText: "Geçersiz adres. http:// veya https:// ile başlamalı." }).waitFor();
    expect(await stored(app, "vivu-vevar.archive-tsa-url")).toBeNull();
    await address.fill("  https://arsiv.example/tsr  ");
    await save.click();
    await archive.getByRole("status").filter({ hasText: "Arşiv TSA adresi kaydedildi." }).waitFor();
    expect(await stored(app, "vivu-vevar.archive-tsa-url")).toBe("https://arsiv.example/tsr");
    await address.fill("   ");
    await save.click();
    await archive.getByRole("status").filter({ hasText: "Varsayılan arşiv TSA'sına dönüldü." }).waitFor();
    expect([await stored(app, "vivu-vevar.archive-tsa-url"), await address.inputValue()]).toEqual([null, ""]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const sha = (n: number) => n.toString(16).padStart(2, "0").repeat(32);
const kEmbedded = Array.from({ length: 45 }, (_, i) => ({
  subject_cn: `Gömülü Kök ${i + 1} — Elektronik Sertifika Hizmet Sağlayıcısı Kök Sertifikası`,
  issuer_cn: `Gömülü Kök ${i + 1}`,
  not_after: i === 3 ? null : "2035-01-31",
  sha256: sha(i + 1),
  file_name: null,
}));
const kOwnRoot = {
  subject_cn: `<img src=x onerror="window.__hostile=1">Kurum İç Kök`,
  issuer_cn: null,
  not_after: "2031-06-30",
  sha256: sha(200),
  file_name: "kurum-ic-kok-c8c8c8c8.crt",
};
const kDir = "/home/kullanıcı/.kalvex-qes/trust-roots";
const list = (extra: object[]) => ({ embedded: kEmbedded, extra, extra_dir: kDir });
const kNewRoot = { subject_cn: "Şirket Kök Sertifikası 2026", issuer_cn: "Şirket Kök Sertifikası 2026", not_after: "2036-02-29", sha256: sha(171) };
const kFilePreview = { ...kNewRoot, der_b64: "MIIBkTCB+wIJAK", already_trusted: false };
const kBuiltInPreview = { ...kEmbedded[0]!, der_b64: "MIIBAAAA", already_trusted: true };
delete (kBuiltInPreview as { file_name?: unknown }).file_name;

const group = (app: AppPage) => app.page.getByRole("group", { name: "Güvenilen Kök Sertifikalar" });
const button = (app: AppPage, name: string) => group(app).getByRole("button", { name, exact: true });
const address = (app: AppPage) => group(app).getByRole("textbox", { name: "Sertifika adresi" });

async function openPage(rules: MockRule[]): Promise<AppPage> {
  const app = await openApp(harness, rules, { viewport: { width: 1400, height: 900 } });
  await app.page.getByRole("menuitem", { name: "Ayarlar" }).click();
  await app.page.getByRole("menu", { name: "Ayarlar" }).getByRole("menuitem", { name: "Doğrulama" }).click();
  await group(app).waitFor();
  return app;
}

const callsOf = async (app: AppPage, cmd: string) => (await app.calls()).filter((c) => c.cmd === cmd);

describe("trusted root certificates", () => {
  test("the lists, a preview from a file and from an address, the busy rules, adding and removing", async () => {
    const app = await openPage([
      { cmd: "trust_roots_list", answer: { ok: true, v: list([kOwnRoot]) } },
      { cmd: "trust_root_preview_file", answer: { pending: true } },
    ]);
    await group(app).getByText("45 gömülü kök").waitFor();
    const own = group(app).getByRole("list", { name: "Eklenen kök sertifikalar" });
    expect(await own.locator(".trust-root__name").textContent()).toBe(kOwnRoot.subject_cn);
    expect(await group(app).locator("code").filter({ hasText: kDir }).count()).toBe(1);

    // The built-in list: 45 rows within 260 px, none removable.
    const toggle = group(app).getByRole("button", { name: "Gömülü kökleri göster (45)" });
    expect(await toggle.getAttribute("aria-expanded")).toBe("false");
    await toggle.click();
    const embedded = group(app).getByRole("list", { name: "Gömülü kök sertifikalar" });
    expect(await embedded.getByRole("listitem").count()).toBe(45);
    expect((await embedded.boundingBox())!.height).toBeLessThanOrEqual(260);
    expect(await embedded.getByRole("button").count()).toBe(0);
    expect(await embedded.locator(".trust-root__meta").nth(3).textContent()).toBe("0404040404040404…");
    expect(await embedded.locator(".trust-root__meta code").first().getAttribute("title")).toBe(Array(32).fill("01").join(":"));
    await group(app).getByRole("button", { name: "Gömülü kökleri gizle" }).click();

    // While a preview runs only removal and the toggle stay usable.
    await button(app, "Dosyadan Ekle…").click();
    await expect.poll(() => button(app, "Dosyadan Ekle…").isDisabled()).toBe(true);
    expect([await address(app).isDisabled(), await button(app, "URL'den Getir").isDisabled()]).toEqual([true, true]);
    expect(await group(app).getByRole("button", { name: `${kOwnRoot.subject_cn} kökünü kaldır` }).isDisabled()).toBe(false);
    expect(await group(app).getByRole("button", { name: /^Gömülü kökleri/ }).isDisabled()).toBe(false);
    await app.settle("trust_root_preview_file", { ok: true, v: kFilePreview });
    const preview = group(app).getByRole("group", { name: "Sertifika önizleme" });
    await preview.waitFor();
    expect(await preview.locator(".trust-preview__facts").textContent()).toBe("Veren: Şirket Kök Sertifikası 2026 · Geçerlilik: 2036-02-29");
    expect(await preview.locator(".trust-preview__fingerprint").textContent()).toBe(Array(32).fill("AB").join(":"));
    await app.screenshot("trust-roots-preview");

    // A cancelled file dialog keeps the preview and shows nothing.
    await app.addRules([{ cmd: "trust_root_preview_file", answer: { ok: true, v: null } }]);
    await button(app, "Dosyadan Ekle…").click();
    await expect.poll(async () => (await callsOf(app, "trust_root_preview_file")).length).toBe(2);
    await expect.poll(() => button(app, "Dosyadan Ekle…").isDisabled()).toBe(false);
    expect(await preview.locator(".trust-preview__name").textContent()).toBe(kNewRoot.subject_cn);
    expect(await group(app).getByRole("alert").count() + (await group(app).locator(".trust-roots__success").count())).toBe(0);

    // An address is sent trimmed; a refused one keeps the preview and the address.
    expect(await button(app, "URL'den Getir").isDisabled()).toBe(true);
    await app.addRules([
      { cmd: "trust_root_preview_url", when: { url: "https://pki.example.test/kok.crt" }, answer: { ok: true, v: kBuiltInPreview } },
      { cmd: "trust_root_preview_url", when: { url: "http://pki.example.test/kok.crt" }, answer: { ok: false, v: "Yalnızca https:// adresleri desteklenir." } },
    ]);
    await address(app).fill("  https://pki.example.test/kok.crt \t");
    await button(app, "URL'den Getir").click();
    await preview.getByRole("status").filter({ hasText: "Bu sertifika zaten güvenilenler arasında." }).waitFor();
    expect(await button(app, "Güvenilenlere Ekle").isDisabled()).toBe(true);
    await address(app).fill("http://pki.example.test/kok.crt");
    await button(app, "URL'den Getir").click();
    await group(app).getByRole("alert").filter({ hasText: "Yalnızca https:// adresleri desteklenir." }).waitFor();
    expect(await preview.locator(".trust-preview__name").textContent()).toBe(kEmbedded[0]!.subject_cn);
    expect(await address(app).inputValue()).toBe("http://pki.example.test/kok.crt");
    await app.screenshot("trust-roots-error");

    // Adding: the stored root's name in quotes, the address cleared, the list read again.
    const stored = { ...kNewRoot, file_name: "sirket-kok-sertifikasi-2026-abababab.crt" };
    await app.addRules([
      { cmd: "trust_root_preview_file", answer: { ok: true, v: kFilePreview } },
      { cmd: "trust_root_add", when: { derB64: kFilePreview.der_b64 }, answer: { ok: true, v: stored } },
    ]);
    await button(app, "Dosyadan Ekle…").click();
    await preview.getByText(/^Kök eklemek doğrulama sonuçlarını değiştirir/).waitFor();
    await app.addRules([{ cmd: "trust_roots_list", answer: { ok: true, v: list([kOwnRoot, stored]) } }]);
    await button(app, "Güvenilenlere Ekle").click();
    await group(app).getByRole("status").filter({ hasText: `"${kNewRoot.subject_cn}" güvenilen köklere eklendi.` }).waitFor();
    expect(await preview.count()).toBe(0);
    expect(await address(app).inputValue()).toBe("");
    await own.getByRole("button", { name: `${kNewRoot.subject_cn} kökünü kaldır` }).waitFor();

    // Removing at once; a failing reload then keeps the list shown before it.
    await app.addRules([
      { cmd: "trust_root_remove", when: { fileName: stored.file_name }, answer: { ok: true, v: null } },
      { cmd: "trust_roots_list", answer: { ok: false, v: "kırık" } },
    ]);
    await own.getByRole("button", { name: `${kNewRoot.subject_cn} kökünü kaldır` }).click();
    await group(app).getByRole("status").filter({ hasText: "Sertifika güvenilen köklerden kaldırıldı." }).waitFor();
    await group(app).getByRole("alert").filter({ hasText: "Sertifika listesi okunamadı." }).waitFor();
    expect(await own.getByRole("listitem").count()).toBe(2);
    expect(await callsOf(app, "trust_roots_list")).toHaveLength(3);

    // A refused removal shows the command's text.
    await app.addRules([{ cmd: "trust_root_remove", answer: { ok: false, v: "Sertifika bulunamadı (kaldırılmış olabilir)." } }]);
    await own.getByRole("button", { name: `${kOwnRoot.subject_cn} kökünü kaldır` }).click();
    await group(app).getByRole("alert").filter({ hasText: "Sertifika bulunamadı (kaldırılmış olabilir)." }).waitFor();
    expect(await app.page.locator("img").count()).toBe(0);
    expect(await app.page.evaluate(() => (window as unknown as { __hostile?: number }).__hostile)).toBeUndefined();
    expect(app.consoleErrors).toEqual([]);
  });

  test("the page's way to the verification screen, and an already trusted root refused on adding", async () => {
    const app = await openPage([
      { cmd: "trust_roots_list", answer: { ok: true, v: { embedded: [], extra: [], extra_dir: null } } },
      { cmd: "trust_root_preview_file", answer: { ok: true, v: kFilePreview } },
      { cmd: "trust_root_add", answer: { ok: false, v: "Bu sertifika zaten güvenilenler arasında." } },
    ]);
    await group(app).getByText("Henüz kullanıcı tarafından eklenmiş kök yok.").waitFor();
    expect(await group(app).getByText("Dosyaları elle de ekleyebilirsiniz:").count()).toBe(0);
    await button(app, "Dosyadan Ekle…").click();
    await button(app, "Güvenilenlere Ekle").click();
    await group(app).getByRole("alert").filter({ hasText: "Bu sertifika zaten güvenilenler arasında." }).waitFor();
    expect(await group(app).getByRole("group", { name: "Sertifika önizleme" }).count()).toBe(1);
    await app.page.getByRole("button", { name: "Belge Doğrula aracını aç" }).click();
    await app.page.getByRole("region", { name: "Belge Doğrula" }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

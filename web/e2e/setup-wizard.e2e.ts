import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { kCert } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kLinux: MockRule = { cmd: "host_platform", answer: { ok: true, v: { os: "linux", arch: "x86_64" } } };
const kNoToken = { middleware_found: true, middleware: "AKİS", token_present: false, cert_count: 0 };
const wizard = (app: AppPage) => app.page.getByRole("dialog", { name: "Sürücü Kurulum Sihirbazı" });
const button = (app: AppPage, name: string) => wizard(app).getByRole("button", { name, exact: true });
const title = (app: AppPage) => wizard(app).locator(".setup__title");
const shots = async (app: AppPage, name: string) => {
  for (const theme of ["light", "dark"]) {
    await app.page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    await app.screenshot(`${name}-${theme}`);
  }
};
const focusedText = (app: AppPage) => app.page.evaluate(() => document.activeElement?.textContent);

async function openWizard(rules: MockRule[]): Promise<AppPage> {
  const app = await openApp(harness, [kLinux, ...rules], { viewport: { width: 1280, height: 900 } });
  await app.page.getByRole("menubar", { name: "Uygulama menüsü" }).waitFor();
  await expect.poll(() => app.emit("show-setup-wizard")).toBe(true);
  await wizard(app).waitFor();
  return app;
}

describe("driver set-up wizard", () => {
  test("choosing E-Tuğra, its install step in the linux wording, the rescan and its results", async () => {
    const app = await openWizard([
      { cmd: "token_status", answer: { pending: true } },
      { cmd: "driver_status", answer: { ok: true, v: { modules: [], anyFound: false, bitnessMismatch: true, readerServiceDown: true } } },
    ]);
    expect(await wizard(app).getByRole("list", { name: "Sihirbaz adımları" }).getByRole("listitem").allTextContents()).toEqual([
      "1. ESHS'nizi seçin",
      "2. Resmî sürücüyü kurun",
      "3. Yeniden tara ve doğrula",
    ]);
    expect([await button(app, "Geri").isDisabled(), await button(app, "İleri").isDisabled()]).toEqual([true, true]);
    await shots(app, "wizard-step1");
    await wizard(app).getByRole("radio", { name: "E-Tuğra" }).check();
    await button(app, "İleri").click();
    await expect.poll(() => focusedText(app)).toBe("Resmî sürücüyü kurun");
    await wizard(app).getByText("E-Tuğra için resmî kart yazılımını indirip kurmanız gerekiyor.").waitFor();
    expect(await wizard(app).locator(".setup__driver-steps li").allTextContents()).toEqual([
      'Aşağıdaki "Resmî Sürücü Sayfasını Aç" düğmesiyle SafeNet Authentication Client (IDPrime) kart yazılımının indirme sayfasını açın.',
      "İndirilen kurulum paketini (.deb/.rpm ya da kurulum betiğini) çalıştırıp kurulumu tamamlayın.",
      "Kurulum bitince USB tokeninizi ya da kart okuyucunuzu bilgisayara takın.",
      'Bu pencereye dönüp "Yeniden Tara" düğmesine tıklayın.',
    ]);
    expect(await wizard(app).getByRole("status").count()).toBe(0);
    await button(app, "Resmî Sürücü Sayfasını Aç").click();
    await expect.poll(async () => (await app.calls()).find((c) => c.cmd === "open_driver_url")?.args).toEqual({ url: "https://kalvex.com.tr/yardim/surucu/etugra" });
    await shots(app, "wizard-step2");

    await button(app, "İleri").click();
    const rescan = wizard(app).getByRole("button", { name: /^(Yeniden Tara|Taranıyor…)$/ });
    await expect.poll(() => rescan.textContent()).toBe("Taranıyor…");
    expect([await rescan.isDisabled(), await rescan.getAttribute("aria-busy")]).toEqual([true, "true"]);
    await wizard(app).getByText("Bu bilgisayarda yalnızca 32-bit kart yazılımı bulundu.", { exact: false }).waitFor();
    expect(await wizard(app).getByRole("alert").count()).toBe(2);
    // The side panel's own token check is held as well.
    while (await app.settle("token_status", { ok: true, v: kNoToken }));
    await wizard(app).getByText("Sürücü hazır, token'ı takın.").waitFor();
    await expect.poll(() => rescan.textContent()).toBe("Yeniden Tara");
    await shots(app, "wizard-step3");

    await app.addRules([
      { cmd: "token_status", answer: { ok: true, v: { ...kNoToken, token_present: true, cert_count: 1 } } },
      { cmd: "list_certificates", answer: { ok: true, v: [] } },
    ]);
    await rescan.click();
    await wizard(app).getByText("Kart okundu ama sertifika bulunamadı. ESHS aktivasyonunuzu tamamlayın.").waitFor();
    await app.addRules([{ cmd: "list_certificates", answer: { ok: true, v: [kCert] } }]);
    await rescan.click();
    const done = wizard(app).locator(".setup__done");
    await done.getByText(`Sertifikanız görüldü: ${kCert.subject_cn}`).waitFor();
    await app.addRules([{ cmd: "token_status", answer: { ok: false, v: "Token okunamadı." } }]);
    await rescan.click();
    await wizard(app).getByRole("alert").filter({ hasText: "Token okunamadı." }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test("picking the module by hand: cancelled, refused, accepted", async () => {
    const app = await openWizard([
      { cmd: "token_status", answer: { ok: true, v: kNoToken } },
      { cmd: "pick_pkcs11_module", answer: { ok: true, v: null } },
    ]);
    await wizard(app).getByRole("radio", { name: "Diğer / Bilmiyorum" }).check();
    await button(app, "İleri").click();
    await expect.poll(() => focusedText(app)).toBe("Yeniden tara ve doğrula");
    const pick = button(app, "DLL'i elle seç");
    const message = wizard(app).locator(".setup__manual-msg");
    await pick.click();
    await expect.poll(async () => (await app.commands()).filter((c) => c === "pick_pkcs11_module").length).toBe(1);
    expect(await message.count()).toBe(0);

    await app.addRules([
      { cmd: "pick_pkcs11_module", answer: { ok: true, v: "/tmp/sahte.so" } },
      { cmd: "set_manual_module_path", answer: { ok: true, v: { kind: "rejectedPath", message: "Bu dosya bir PKCS#11 modülü değil." } } },
    ]);
    await pick.click();
    await wizard(app).getByRole("alert").filter({ hasText: "Bu dosya bir PKCS#11 modülü değil." }).waitFor();

    await app.addRules([
      { cmd: "pick_pkcs11_module", answer: { ok: true, v: "/usr/lib/softhsm/libsofthsm2.so" } },
      { cmd: "set_manual_module_path", answer: { ok: true, v: { kind: "ok" } } },
    ]);
    const before = (await app.commands()).filter((c) => c === "token_status").length;
    await pick.click();
    await wizard(app).getByRole("status").filter({ hasText: "Kart yazılımı doğrulandı." }).waitFor();
    await expect.poll(async () => (await app.commands()).filter((c) => c === "token_status").length).toBe(before + 1);
    expect((await app.calls()).filter((c) => c.cmd === "set_manual_module_path").at(-1)?.args).toEqual({ path: "/usr/lib/softhsm/libsofthsm2.so" });

    // "Diğer / Bilmiyorum" skips the install step both ways.
    await button(app, "Geri").click();
    await expect.poll(() => title(app).textContent()).toBe("ESHS'nizi seçin");
  });

  test("Escape and the close button hide it, it reopens at step 1, the backdrop does nothing", async () => {
    const app = await openWizard([{ cmd: "token_status", answer: { ok: true, v: kNoToken } }]);
    await app.page.mouse.click(10, 10);
    expect(await wizard(app).count()).toBe(1);
    await wizard(app).getByRole("radio", { name: "KamuSM" }).check();
    await button(app, "İleri").click();
    await app.page.keyboard.press("Escape");
    await wizard(app).waitFor({ state: "detached" });
    await app.emit("show-setup-wizard");
    await expect.poll(() => title(app).textContent()).toBe("ESHS'nizi seçin");
    expect(await wizard(app).getByRole("radio", { checked: true }).count()).toBe(0);
    await wizard(app).getByRole("button", { name: "Kapat" }).click();
    await wizard(app).waitFor({ state: "detached" });
  });
});

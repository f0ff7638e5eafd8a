import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { templateRecord } from "../test-support/templateFixtures";

let harness: Harness;
let scratch: string;
beforeAll(async () => {
  harness = await startHarness();
  scratch = mkdtempSync(join(tmpdir(), "bundles-"));
});
afterAll(async () => {
  await harness.close();
  rmSync(scratch, { recursive: true, force: true });
});

const kSaved = templateRecord("T1", "Fatura");
const kBundle = JSON.stringify({ kind: "kalvex.template-bundle", template: kSaved });
const kCollision = {
  blocking: false,
  messages: ["ignored"],
  checksum_mismatch: true,
  template_name: "Fatura",
  template_collision: "different",
};

async function openTemplates(rules: MockRule[]): Promise<AppPage> {
  const app = await openApp(harness, [...rules, { cmd: "template_list", answer: { ok: true, v: [kSaved] } }], {
    viewport: { width: 1400, height: 900 },
  });
  await app.page.getByRole("button", { name: "Şablonlar", exact: true }).click();
  return app;
}

async function chooseBundle(app: AppPage, file: string | { name: string; mimeType: string; buffer: Buffer }) {
  const chooser = app.page.waitForEvent("filechooser");
  await app.page.getByRole("button", { name: "İçe Aktar" }).click();
  await (await chooser).setFiles(file);
}

const callsOf = async (app: AppPage, cmd: string) => (await app.calls()).filter((c) => c.cmd === cmd);
const bundleStatus = (app: AppPage) => app.page.locator(".bundle-controls").getByRole("status");
const bundleFile = { name: "fatura.kalvex-template.json", mimeType: "application/json", buffer: Buffer.from(kBundle) };

describe("bundle export", () => {
  test("disabled without an id; a closed dialog changes nothing; a failure shows its sentence", async () => {
    const app = await openTemplates([
      { cmd: "template_get", answer: { ok: true, v: kSaved } },
      { cmd: "template_export_to_path", answer: { ok: true, v: null } },
    ]);
    const exportButton = app.page.getByRole("button", { name: "Dışa Aktar" });
    expect(await exportButton.isDisabled()).toBe(true);
    await app.page.getByRole("button", { name: /^Fatura 1 alan/ }).click();
    await expect.poll(() => exportButton.isEnabled()).toBe(true);
    await exportButton.click();
    await expect.poll(async () => (await callsOf(app, "template_export_to_path")).map((c) => c.args)).toEqual([{ templateId: "T1" }]);
    expect(await bundleStatus(app).count()).toBe(0);
    await app.addRules([{ cmd: "template_export_to_path", answer: { ok: true, v: "/home/ayse/Fatura.kalvex-template.json" } }]);
    await exportButton.click();
    await bundleStatus(app).getByText("Şablon dışa aktarıldı").waitFor();
    await app.addRules([{ cmd: "template_export_to_path", answer: { ok: false, v: "No space left on device" } }]);
    await exportButton.click();
    await bundleStatus(app).getByText("Dışa aktarma başarısız: Diskte yer kalmadı. Yer açtıktan sonra tekrar deneyin.").waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("bundle import", () => {
  test.each([
    ["Kopya Olarak Al", "copy-safe", "imported-as-copy", "Şablon kopya olarak içe aktarıldı"],
    ["Üzerine Yaz", "overwrite", "overwritten", "Şablonun üzerine yazıldı"],
    ["Atla", null, null, "İçe aktarma atlandı"],
  ])("a conflict answered with “%s”", async (choice, resolution, decision, text) => {
    const app = await openTemplates([
      { cmd: "template_import_inspect", answer: { ok: true, v: kCollision } },
      { cmd: "template_import_bundle", answer: { ok: true, v: { template_decision: decision } } },
    ]);
    await chooseBundle(app, bundleFile);
    const dialog = app.page.getByRole("dialog", { name: "İçe aktarma çakışması" });
    await dialog.waitFor();
    await app.page
      .getByRole("alert")
      .getByText(
        "Uyarı: paketin bütünlük özeti uyuşmuyor (dosya dışa aktarıldıktan sonra değişmiş olabilir). İçe aktarma yine de denenecek.",
      )
      .waitFor();
    expect((await callsOf(app, "template_import_inspect"))[0]!.args).toEqual({ bundleJson: kBundle });
    if (choice === "Kopya Olarak Al") await app.screenshot("bundle-conflict-dialog");
    const listsBefore = (await callsOf(app, "template_list")).length;
    await dialog.getByRole("button", { name: choice }).click();
    await bundleStatus(app).getByText(text).waitFor();
    expect(await dialog.count()).toBe(0);
    const imports = (await callsOf(app, "template_import_bundle")).map((c) => c.args);
    if (resolution === null) {
      expect(imports).toEqual([]);
    } else {
      expect(imports).toEqual([{ bundleJson: kBundle, resolution, allowChecksumMismatch: true }]);
      await expect.poll(async () => (await callsOf(app, "template_list")).length).toBe(listsBefore + 1);
    }
    expect(app.consoleErrors).toEqual([]);
  });

  test("without a conflict the import is copy-safe; an identical template is skipped", async () => {
    const app = await openTemplates([
      { cmd: "template_import_inspect", answer: { ok: true, v: { blocking: false, messages: [], checksum_mismatch: false, template_collision: "identical" } } },
      { cmd: "template_import_bundle", answer: { ok: true, v: { template_decision: "skipped-identical" } } },
    ]);
    await chooseBundle(app, bundleFile);
    await bundleStatus(app).getByText("Şablon zaten mevcut (birebir aynı) — atlandı").waitFor();
    expect((await callsOf(app, "template_import_bundle"))[0]!.args).toEqual({
      bundleJson: kBundle,
      resolution: "copy-safe",
      allowChecksumMismatch: false,
    });
    expect(await app.page.getByRole("alert").count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });

  test.each([
    ["its findings, joined, as text", ["Paket türü <b>yanlış</b>", "Şablon eksik"], "Paket türü <b>yanlış</b> · Şablon eksik"],
    ["no findings", [], "Paket içe aktarılamaz"],
  ])("a blocking bundle shows %s and imports nothing", async (_, messages, text) => {
    const app = await openTemplates([
      { cmd: "template_import_inspect", answer: { ok: true, v: { blocking: true, messages, checksum_mismatch: false } } },
    ]);
    await chooseBundle(app, bundleFile);
    await bundleStatus(app).getByText(text, { exact: true }).waitFor();
    expect(await app.page.locator(".bundle-controls b").count()).toBe(0);
    expect(await callsOf(app, "template_import_bundle")).toHaveLength(0);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a file above 64 MiB is refused unread; an unreadable bundle shows the inspection's text", async () => {
    const app = await openTemplates([
      { cmd: "template_import_inspect", answer: { ok: false, v: "Dosya Kalvex paket biçiminde değil: JSON çözümlenemedi" } },
    ]);
    const big = join(scratch, "buyuk.json");
    const fd = openSync(big, "w");
    writeSync(fd, "x", 64 * 1024 * 1024);
    closeSync(fd);
    await chooseBundle(app, big);
    await bundleStatus(app)
      .getByText("İçe aktarma başarısız: Dosya Kalvex paket biçiminde değil: paket 64 MiB sınırını aşıyor")
      .waitFor();
    expect(await callsOf(app, "template_import_inspect")).toHaveLength(0);

    await chooseBundle(app, { name: "bozuk.json", mimeType: "application/json", buffer: Buffer.from("{") });
    await bundleStatus(app).getByText("İçe aktarma başarısız: Dosya Kalvex paket biçiminde değil: JSON çözümlenemedi").waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("template defaults", () => {
  const kPresets = [
    { id: "kamu", label: "Kamu SM <i>TSA</i>", url: "https://tsa.example", qualified: true, auth_required: true },
    { id: "acik", label: "Açık TSA", url: "https://open.example", qualified: false, auth_required: false },
  ];

  test("the authority only above B-B, “(nitelikli)”, and the credential note also at B-B", async () => {
    const app = await openTemplates([
      { cmd: "tsa_presets", answer: { ok: true, v: kPresets } },
      { cmd: "template_save", answer: { ok: true, v: kSaved } },
      { cmd: "template_get", answer: { ok: true, v: { ...kSaved, default_level: "B-LTA" } } },
    ]);
    const panel = app.page.getByRole("region", { name: "Şablon Varsayılanları" });
    const level = panel.getByLabel("İmza hedefi");
    const authority = panel.getByLabel("Zaman damgası makamı");
    const credentialNote = panel.getByText(/^Bu makam kendi hesap bilgilerinizi ister\./);
    await panel.getByText("Şablon bir hedef dayatmaz; imzalarken seçtiğiniz seviye geçerli olur.").waitFor();
    expect(await authority.count()).toBe(0);

    await app.page.getByRole("button", { name: /^Fatura 1 alan/ }).click();
    await authority.waitFor();
    expect(await authority.locator("option").allTextContents()).toEqual(["Ayarlardaki seçim", "Kamu SM <i>TSA</i> (nitelikli)", "Açık TSA"]);
    await authority.selectOption("kamu");
    await credentialNote.waitFor();
    await level.selectOption("B-T");
    expect(await authority.inputValue()).toBe("kamu");
    await app.screenshot("template-defaults-panel");
    await level.selectOption("B-B");
    expect(await authority.count()).toBe(0);
    expect(await credentialNote.count()).toBe(1);
    expect(await panel.locator("i").count()).toBe(0);

    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await expect.poll(async () => (await callsOf(app, "template_save"))[0]?.args.template).toMatchObject({
      default_level: "B-B",
      default_tsa_id: "kamu",
    });
    expect(app.consoleErrors).toEqual([]);
  });
});

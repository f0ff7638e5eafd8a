import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { makePng } from "../test-support/pngFixture";
import { person } from "../test-support/templateFixtures";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPreview = { cmd: "preview_appearance", answer: { ok: true as const, v: makePng(200, 80, [240, 240, 250]).toString("base64") } };

async function openPersons(rules: Parameters<typeof openApp>[1]): Promise<AppPage> {
  const app = await openApp(harness, [...rules, kPreview], { viewport: { width: 1280, height: 900 } });
  await app.page.getByRole("menuitem", { name: "Şablonlar" }).click();
  await app.page.getByRole("menuitem", { name: /^Kişiler/ }).click();
  await app.page.getByRole("heading", { name: "Kişiler" }).waitFor();
  return app;
}

const callsOf = async (app: AppPage, cmd: string) => (await app.calls()).filter((c) => c.cmd === cmd);
const list = (app: AppPage) => app.page.getByRole("listbox", { name: "Kişi listesi" });

describe("persons editor", () => {
  test("a new person saved twice is one person; the preview is 200 × 80 points", async () => {
    const saved = person("P9", "Genel Müdür Yardımcısı", { default_color: "#1a73e8" });
    const app = await openPersons([
      { cmd: "person_list", answer: { ok: true, v: [] } },
      { cmd: "person_save", answer: { ok: true, v: saved } },
    ]);
    await app.page.getByText("Henüz kayıtlı kişi yok").waitFor();
    await app.page.getByRole("button", { name: "Yeni Kişi" }).click();
    expect(await app.page.getByLabel("Rol adı").inputValue()).toBe("Yeni Kişi");
    await app.page.getByLabel("Rol adı").fill("Genel Müdür Yardımcısı");
    await app.page.getByRole("button", { name: "Kişiyi Kaydet" }).click();
    await app.page.getByRole("status").getByText("Kişi kaydedildi").waitFor();
    await app.addRules([{ cmd: "person_list", answer: { ok: true, v: [saved] } }]);
    await app.page.getByRole("button", { name: "Kişiyi Kaydet" }).click();
    await expect.poll(async () => (await callsOf(app, "person_save")).length).toBe(2);
    const [first, second] = (await callsOf(app, "person_save")).map((c) => c.args.person as { role_id: string; role_name: string });
    expect(first).toMatchObject({ role_id: "", role_name: "Genel Müdür Yardımcısı", kind: "kalvex.person", default_color: "#1a73e8" });
    expect(second!.role_id).toBe("P9");
    await expect.poll(async () => (await callsOf(app, "preview_appearance")).at(-1)?.args).toMatchObject({ widthPt: 200, heightPt: 80 });
    await app.page.getByRole("img", { name: "İmza görünümü önizlemesi" }).waitFor();
    await list(app).getByRole("option", { name: /Genel Müdür Yardımcısı · 2 satır/ }).waitFor();
    await app.screenshot("persons-editor");
    expect(app.consoleErrors).toEqual([]);
  });

  test("choosing another drops unsaved edits; deleting the edited person closes the editor, another leaves it", async () => {
    const silent = person("P2", "Şube <script>x</script>", {
      appearance: { text_lines: [{ key: "signer_name", source: "from-cert", enabled: false }], layout: "image-left", image_ratio: 40, border: true },
    });
    const app = await openPersons([
      { cmd: "person_list", answer: { ok: true, v: [person("P1", "Çağrı Işıklı"), silent] } },
      { cmd: "person_delete", answer: { ok: true, v: null } },
    ]);
    const rows = list(app).getByRole("option");
    expect(await rows.allTextContents()).toEqual(["Çağrı Işıklı · 2 satır✕", "Şube <script>x</script> · 0 satır✕"]);
    await rows.nth(0).click();
    await app.page.getByLabel("Rol adı").fill("değişti");
    await rows.nth(1).focus();
    await app.page.keyboard.press("Enter");
    expect(await app.page.getByLabel("Rol adı").inputValue()).toBe("Şube <script>x</script>");
    await rows.nth(0).click();
    expect(await app.page.getByLabel("Rol adı").inputValue()).toBe("Çağrı Işıklı");

    await app.page.getByRole("button", { name: "Kişiyi sil: Şube <script>x</script>" }).click();
    await app.page.getByRole("status").getByText("Kişi silindi").waitFor();
    expect(await app.page.getByLabel("Rol adı").inputValue()).toBe("Çağrı Işıklı");
    await app.page.getByRole("button", { name: "Kişiyi sil: Çağrı Işıklı" }).click();
    await app.page.getByText("Düzenlemek için bir kişi seçin").waitFor();
    expect((await callsOf(app, "person_delete")).map((c) => c.args)).toEqual([{ id: "P2" }, { id: "P1" }]);

    await app.addRules([{ cmd: "person_delete", answer: { ok: false, v: "Permission denied (os error 13)" } }]);
    await app.page.getByRole("button", { name: "Kişiyi sil: Çağrı Işıklı" }).click();
    await app.page
      .getByRole("status")
      .getByText("Kişi silinemedi: Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin.")
      .waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { drag } from "../test-support/drawing";
import { openPdfReply } from "../test-support/pdfFixture";
import type { MockRule } from "../test-support/mockBackend";
import { makePng } from "../test-support/pngFixture";
import { person, sha256OfBase64, slot, templateRecord } from "../test-support/templateFixtures";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kLayer = "Şablon alan katmanı";
const kPdfPath = "/belgeler/Satın Alma.pdf";
const kPdf = openPdfReply(kPdfPath, [{ width: 600, height: 800 }]);
const kPreview = { cmd: "preview_appearance", answer: { ok: true as const, v: makePng(4, 2).toString("base64") } };

async function openTemplates(rules: MockRule[]): Promise<AppPage> {
  const app = await openApp(harness, [...rules, kPreview, { cmd: "open_pdf", answer: { ok: true, v: kPdf } }], {
    viewport: { width: 1400, height: 1000 },
  });
  await app.page.getByRole("button", { name: "Şablonlar", exact: true }).click();
  return app;
}

async function openPdf(app: AppPage) {
  await app.page.getByRole("button", { name: "Belge Aç", exact: true }).click();
  await app.page.getByRole("application", { name: kLayer }).waitFor();
}

const status = (app: AppPage) => app.page.locator(".template-page__message");
const callsOf = async (app: AppPage, cmd: string) => (await app.calls()).filter((c) => c.cmd === cmd);
const slotBoxes = (app: AppPage) =>
  app.page.locator(".slot-layer__slot").evaluateAll((els) =>
    els.map((el) => {
      const layer = el.parentElement!;
      const s = (el as HTMLElement).style;
      const r = (v: string, d: number) => Math.round((parseFloat(v) / d) * 1000) / 1000;
      return { x: r(s.left, layer.clientWidth), y: r(s.top, layer.clientHeight), w: r(s.width, layer.clientWidth), h: r(s.height, layer.clientHeight) };
    }),
  );

describe("template editor", () => {
  test("drawing, the name from the document, the saved record and its document link", async () => {
    const saved = templateRecord("T1", "Satın Alma - Şablon", { slots: [slot("S1", "Rol 1"), slot("S2", "Rol 2")] });
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [] } },
      { cmd: "template_save", answer: { ok: true, v: saved } },
    ]);
    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await status(app).getByText("Önce üstteki 'Belge Aç' ile bir PDF açın, sayfaya imza alanı çizin, sonra kaydedin.").waitFor();
    await openPdf(app);
    expect(await app.page.getByLabel("Şablon adı").inputValue()).toBe("Satın Alma - Şablon");

    await drag(app, [0.1, 0.2], [0.4, 0.3], kLayer);
    await drag(app, [0.5, 0.5], [0.509, 0.6], kLayer);
    await drag(app, [0.8, 0.9], [1.4, 1.4], kLayer);
    expect(await slotBoxes(app)).toEqual([
      { x: 0.1, y: 0.2, w: 0.3, h: 0.1 },
      { x: 0.8, y: 0.9, w: 0.2, h: 0.1 },
    ]);
    // Move past the left edge, then resize past the bottom right, then shrink below the minimum.
    await drag(app, [0.25, 0.25], [-0.5, 0.25], kLayer);
    const handle = app.page.getByLabel("Boyutlandır");
    const hb = (await handle.boundingBox())!;
    const layerBox = (await app.page.getByRole("application", { name: kLayer }).boundingBox())!;
    await app.page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
    await app.page.mouse.down();
    await app.page.mouse.move(layerBox.x - 50, layerBox.y - 50, { steps: 3 });
    await app.page.mouse.up();
    expect((await slotBoxes(app))[0]).toEqual({ x: 0, y: 0.2, w: 0.01, h: 0.01 });

    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await status(app).getByText('"Satın Alma - Şablon" kaydedildi (2 imza alanı).').waitFor();
    const sent = (await callsOf(app, "template_save"))[0]!.args.template as Record<string, unknown>;
    const hash = sha256OfBase64(kPdf.bytes_base64);
    expect(sent).toMatchObject({
      schema_version: 1,
      kind: "kalvex.template",
      id: "",
      name: "Satın Alma - Şablon",
      pages: [{ page: 0, w: 600, h: 800, rotate: 0, llx: 0, lly: 0 }],
      source_ref: { file_name: "Satın Alma.pdf", sha256: hash },
    });
    expect((sent.slots as { role_name: string }[]).map((s) => s.role_name)).toEqual(["Rol 1", "Rol 2"]);
    expect(sent).not.toHaveProperty("default_level");
    await expect.poll(async () => (await callsOf(app, "template_doc_link_set"))[0]?.args).toEqual({
      templateId: "T1",
      path: kPdfPath,
      sha256: hash,
    });
    await app.page.getByRole("button", { name: "Satın Alma - Şablon 2 alan" }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test("the slot list's keys, the context menu, persons linked and unlinked, and the deleted-person note", async () => {
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [] } },
      { cmd: "person_list", answer: { ok: true, v: [person("P1", "Müdür <b>İş</b>"), person("P2", "Şef")] } },
    ]);
    await openPdf(app);
    await drag(app, [0.1, 0.1], [0.3, 0.2], kLayer);
    await drag(app, [0.1, 0.4], [0.3, 0.5], kLayer);
    await drag(app, [0.1, 0.7], [0.3, 0.8], kLayer);
    const rows = app.page.getByRole("listbox", { name: "Şablon alanları listesi" }).getByRole("option");
    expect(await rows.allTextContents()).toEqual(["Rol 1 · Sayfa 1✕", "Rol 2 · Sayfa 1✕", "Rol 3 · Sayfa 1✕"]);
    await rows.nth(0).focus();
    await app.page.keyboard.press("Enter");
    expect(await rows.nth(0).getAttribute("aria-selected")).toBe("true");
    await rows.nth(1).focus();
    await app.page.keyboard.press(" ");
    expect(await rows.nth(1).getAttribute("aria-selected")).toBe("true");
    await app.page.keyboard.press("Backspace");
    expect(await rows.count()).toBe(2);
    await app.page.getByRole("button", { name: "Şablon alanı: Rol 3" }).click({ button: "right" });
    expect(await rows.count()).toBe(1);

    await rows.nth(0).click();
    const personChoice = app.page.getByLabel("Kişi", { exact: true });
    await personChoice.selectOption({ label: "Müdür <b>İş</b>" });
    await app.page.getByRole("button", { name: "Şablon alanı: Müdür <b>İş</b>" }).waitFor();
    expect(await app.page.locator(".template-page b").count()).toBe(0);
    const draft = app.page.getByRole("group", { name: "Taslak önizleme" });
    expect(await draft.textContent()).toBe("M<İmzacı Adı>");
    await expect
      .poll(async () => ((await callsOf(app, "preview_appearance")).at(-1)!.args.policy as { text_lines: { key: string }[] }).text_lines)
      .toEqual([{ key: "signer_name", source: "from-cert", enabled: true }]);
    await app.screenshot("template-editor-slots");

    const roleName = app.page.getByLabel("Rol adı");
    await roleName.fill("Kendi Rolüm");
    expect(await personChoice.inputValue()).toBe("");
    await personChoice.selectOption({ label: "Şef" });
    await app.page.getByRole("tab", { name: "Görsel Yerleşim" }).click();
    await app.page.getByLabel("Çerçeve").uncheck();
    expect(await personChoice.inputValue()).toBe("");
    await personChoice.selectOption({ label: "Şef" });
    await app.page.getByLabel("Renk").fill("#123456");
    expect(await personChoice.inputValue()).toBe("P2");
    await roleName.fill("Şef yardımcısı");
    await personChoice.selectOption({ label: "Şef" });
    expect(await roleName.inputValue()).toBe("Şef");
    await roleName.fill("x");
    await personChoice.selectOption({ label: "Şef" });
    await app.page.getByRole("button", { name: "Bu kişiden güncelle" }).click();
    expect(await roleName.inputValue()).toBe("Şef");
    expect(app.consoleErrors).toEqual([]);
  });

  test("opening a template whose person is gone shows the note and keeps the slot's copy", async () => {
    const record = templateRecord("T1", "Fatura", { slots: [slot("S1", "Eski Müdür", 0, { person_ref: "GONE" })] });
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [record] } },
      { cmd: "person_list", answer: { ok: true, v: [person("P1", "Müdür")] } },
      { cmd: "template_get", answer: { ok: true, v: record } },
    ]);
    await app.page.getByLabel("Kayıtlı şablonlar").selectOption({ label: "Fatura" });
    await app.page.getByRole("option", { name: /Eski Müdür · Sayfa 1/ }).click();
    await app.page.getByLabel("Kişi bulunamadı").waitFor();
    expect(await app.page.getByLabel("Rol adı").inputValue()).toBe("Eski Müdür");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("saved templates", () => {
  const other = templateRecord("T2", "FATURA ŞABLONU");
  const edited = templateRecord("T1", "Satış", { source_ref: { file_name: "satis.pdf", sha256: "aa" }, future: { keep: true } });

  test("a colliding name is refused; a re-save without the PDF keeps the source reference and unknown keys", async () => {
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [edited, other] } },
      { cmd: "template_get", answer: { ok: true, v: edited } },
      { cmd: "template_save", answer: { ok: true, v: { ...edited, name: "Satış 2" } } },
    ]);
    await app.page.getByRole("button", { name: /^Satış 1 alan/ }).click();
    await status(app).getByText("Bu şablonun kaynak belgesi kayıtlı değil. Alanları görmek için 'Belge Aç' ile belgeyi seçin.").waitFor();
    await app.page.getByLabel("Şablon adı").fill("fatura-sablonu");
    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await status(app).getByText('"FATURA ŞABLONU" adında bir şablon zaten var. Farklı bir ad girin.').waitFor();
    expect(await callsOf(app, "template_save")).toHaveLength(0);
    await app.page.getByLabel("Şablon adı").fill("  ");
    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await status(app).getByText("Şablon adı boş olamaz.").waitFor();

    await app.page.getByLabel("Şablon adı").fill("Satış 2");
    await app.page.getByRole("button", { name: "Kaydet", exact: true }).click();
    await status(app).getByText('"Satış 2" kaydedildi (1 imza alanı).').waitFor();
    expect((await callsOf(app, "template_save"))[0]!.args.template).toEqual({ ...edited, name: "Satış 2" });
    expect(await callsOf(app, "template_doc_link_set")).toHaveLength(0);
    expect(app.consoleErrors).toEqual([]);
  });

  test("rename commits with Enter, leaves with Escape; delete asks first and forgets the link", async () => {
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [edited, other] } },
      { cmd: "template_get", answer: { ok: true, v: edited } },
      { cmd: "template_save", answer: { ok: true, v: { ...edited, name: "Satış <i>Yeni</i>" } } },
    ]);
    const entry = app.page.getByRole("button", { name: /^Satış 1 alan/ });
    await entry.dblclick();
    const field = app.page.getByLabel("Satış adını değiştir");
    await field.fill("Başka");
    await field.press("Escape");
    await entry.waitFor();
    expect(await callsOf(app, "template_save")).toHaveLength(0);
    await entry.dblclick();
    await field.fill("Satış <i>Yeni</i>");
    await field.press("Enter");
    await status(app).getByText('Şablon adı "Satış <i>Yeni</i>" olarak güncellendi.').waitFor();
    expect((await callsOf(app, "template_save"))[0]!.args.template).toEqual({ ...edited, name: "Satış <i>Yeni</i>" });
    expect(await app.page.locator(".template-page i").count()).toBe(0);

    await app.page.getByRole("button", { name: "FATURA ŞABLONU şablonunu sil" }).click();
    await app.page.getByRole("button", { name: "Vazgeç" }).click();
    expect(await callsOf(app, "template_delete")).toHaveLength(0);
    await app.page.getByRole("button", { name: "FATURA ŞABLONU şablonunu sil" }).click();
    await app.page.getByRole("button", { name: "Sil", exact: true }).click();
    await status(app).getByText("Şablon silindi.").waitFor();
    expect((await callsOf(app, "template_delete"))[0]!.args).toEqual({ id: "T2" });
    await expect.poll(async () => (await callsOf(app, "template_doc_link_forget"))[0]?.args).toEqual({ templateId: "T2" });
    expect(app.consoleErrors).toEqual([]);
  });

  const hash = sha256OfBase64(kPdf.bytes_base64);
  test.each([
    ["a link to the open file's path with the same bytes", { path: kPdfPath, sha256: hash, exists: true }, 1, ""],
    ["a changed file", { path: kPdfPath, sha256: "00".repeat(32), exists: true }, 1, "Belge, şablon kaydedildikten sonra değişmiş. Alan konumlarını gözden geçirin."],
    [
      "a moved file",
      { path: "/eski/yer/Satın Alma.pdf", sha256: hash, exists: false },
      0,
      "Şablonun belgesi bulunamadı (taşınmış veya silinmiş olabilir): Satın Alma.pdf. 'Belge Aç' ile yeniden seçin.",
    ],
    ["no link", null, 0, "Bu şablonun kaynak belgesi kayıtlı değil. Alanları görmek için 'Belge Aç' ile belgeyi seçin."],
  ])("opening a template with %s", async (_, link, opens, notice) => {
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [edited] } },
      { cmd: "template_get", answer: { ok: true, v: edited } },
      { cmd: "template_doc_link_get", answer: { ok: true, v: link } },
    ]);
    await app.page.getByRole("button", { name: /^Satış 1 alan/ }).click();
    await app.page.getByRole("option", { name: /Onaylayan/ }).waitFor();
    if (notice) await status(app).getByText(notice).waitFor();
    else expect(await status(app).count()).toBe(0);
    expect(await callsOf(app, "open_pdf")).toHaveLength(opens);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a PDF with fewer pages than the template uses gives the page-count notice", async () => {
    const record = templateRecord("T1", "Uzun", { slots: [slot("S1", "Son sayfa", 3)] });
    const app = await openTemplates([
      { cmd: "template_list", answer: { ok: true, v: [record] } },
      { cmd: "template_get", answer: { ok: true, v: record } },
    ]);
    await openPdf(app);
    await app.page.getByRole("button", { name: /^Uzun 1 alan/ }).click();
    await status(app).getByText("Şablondaki bazı alanlar açık belgenin sayfa sayısını aşıyor; bu alanlar bu belgede görüntülenmez.").waitFor();
    expect(await app.page.locator(".slot-layer__slot").count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

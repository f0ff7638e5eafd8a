import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { bulkRules, ev, kReadablePaths, kScanned, kTemplate, summary } from "../test-support/bulkRules";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kStart = new Date(2026, 2, 4, 9, 0).getTime();

const wizard = (app: AppPage) => app.page.getByTestId("central").getByRole("region", { name: "Toplu İmzala" });
const docList = (app: AppPage) => app.page.getByRole("list", { name: "Bulunan belgeler" });
const button = (app: AppPage, name: string) => wizard(app).getByRole("button", { name, exact: true });
const dialog = (app: AppPage, name: string) => app.page.getByRole("dialog", { name });
const pinDialog = (app: AppPage) => dialog(app, "PIN girişi");
const currentStep = (app: AppPage) => wizard(app).locator('[aria-current="step"]').textContent();

async function start(rules: MockRule[] = bulkRules(), clock?: number): Promise<AppPage> {
  const app = await openApp(harness, rules, { viewport: { width: 1280, height: 900 }, ...(clock !== undefined ? { clock } : {}) });
  await app.page.getByRole("button", { name: "Toplu imza" }).click();
  await wizard(app).waitFor();
  return app;
}

async function scan(app: AppPage) {
  await button(app, "Klasör Seç").click();
  await docList(app).waitFor();
}

async function rowTexts(app: AppPage): Promise<string[]> {
  return docList(app)
    .getByRole("listitem")
    .evaluateAll((rows) => rows.map((r) => (r.querySelector(".bulk-folder__label, .bulk-doc__name")?.textContent ?? "").trim()));
}

// Scans, confirms the documents, chooses the template's first role and enters step 3.
async function enterSignStep(app: AppPage) {
  await scan(app);
  await button(app, "İleri").click();
  await dialog(app, "Belgeleri kontrol ettiniz mi?").getByRole("button", { name: "Evet, onaylıyorum" }).click();
  await wizard(app).getByLabel("Şablon").selectOption(kTemplate.id);
  await wizard(app).getByRole("radio", { name: "Kiracı" }).check();
  await button(app, "İleri").click();
}

// Step 2 with no saved template yet.
async function toEmptyTemplateStep(): Promise<AppPage> {
  const app = await start(bulkRules({ templates: [] }));
  await scan(app);
  await button(app, "İleri").click();
  await dialog(app, "Belgeleri kontrol ettiniz mi?").getByRole("button", { name: "Evet, onaylıyorum" }).click();
  await wizard(app).getByText("Henüz kayıtlı şablon yok.", { exact: false }).waitFor();
  return app;
}

// Step 3 with the run ready to start.
async function toSignStep(app: AppPage, level?: string) {
  await enterSignStep(app);
  await wizard(app).getByLabel("İmza seviyesi").waitFor();
  if (level) await wizard(app).getByLabel("İmza seviyesi").selectOption(level);
  await expect.poll(() => button(app, "İmzala").isEnabled()).toBe(true);
}

async function typeAndConfirm(app: AppPage, pin: string) {
  await button(app, "İmzala").click();
  await pinDialog(app).getByLabel("PIN").fill(pin);
  await pinDialog(app).getByRole("button", { name: "İmzala", exact: true }).click();
  await dialog(app, "İmzalamayı onayla").getByRole("button", { name: "Evet, hepsini imzala" }).click();
}

async function bulkSignArgs(app: AppPage): Promise<Record<string, unknown>[]> {
  return (await app.calls()).filter((c) => c.cmd === "bulk_sign").map((c) => c.args.args as Record<string, unknown>);
}

describe("step 1, the documents", () => {
  test("rows in group order with their indents, badge and locked tick; collapsing, removing, a rescan and the confirmation", async () => {
    const app = await start(bulkRules(), kStart);
    await scan(app);
    expect(await rowTexts(app)).toEqual(["<img src=x onerror=alert(1)>.pdf", "ana.pdf", "x", "kira.pdf", "parolali.pdf", "y", "derin.pdf"]);
    expect(await docList(app).locator("img, b").count()).toBe(0);
    await expect.poll(() => wizard(app).getByText("Konu: <b>Kira</b> sözleşmesi", { exact: false }).count()).toBe(1);

    const indents = await docList(app)
      .locator(".bulk-folder, .bulk-doc")
      .evaluateAll((rows) => rows.map((r) => (r as HTMLElement).style.paddingLeft));
    expect(indents).toEqual(["0px", "0px", "24px", "32px", "32px", "40px", "48px"]);
    expect(await docList(app).getByText("Şifreli, imzalanamaz").count()).toBe(1);
    expect(await docList(app).getByRole("checkbox", { name: "parolali.pdf" }).isDisabled()).toBe(true);
    expect(await wizard(app).getByText("5 belge bulundu, 4 tanesi seçili.").count()).toBe(1);
    expect(await docList(app).getByText("1.0 MB").count()).toBe(1);
    await app.screenshot("bulk-step1");

    await docList(app).getByRole("button", { name: /^x/ }).click();
    expect(await rowTexts(app)).toEqual(["<img src=x onerror=alert(1)>.pdf", "ana.pdf", "x", "y", "derin.pdf"]);
    await docList(app).getByRole("button", { name: /^x/ }).click();

    await docList(app).getByRole("button", { name: "ana.pdf belgesini listeden çıkar" }).click();
    await docList(app).getByRole("checkbox", { name: "derin.pdf" }).uncheck();
    expect(await wizard(app).getByText("4 belge bulundu, 2 tanesi seçili.").count()).toBe(1);
    const addedBefore = await docList(app).getByText(/Eklenme: /).allTextContents();

    await app.page.clock.fastForward("05:00");
    await scan(app);
    await expect.poll(() => wizard(app).getByText("5 belge bulundu, 3 tanesi seçili.").count()).toBe(1);
    expect(await docList(app).getByRole("checkbox", { name: "derin.pdf" }).isChecked()).toBe(false);
    const addedAfter = await docList(app).getByText(/Eklenme: /).allTextContents();
    expect(addedAfter).toEqual([addedBefore[0], "Eklenme: 04.03.2026 09:05", addedBefore[1]]);

    await button(app, "İleri").click();
    const confirm = dialog(app, "Belgeleri kontrol ettiniz mi?");
    expect(await confirm.getByText("3 belge seçtiniz.", { exact: false }).count()).toBe(1);
    await confirm.getByRole("button", { name: "Vazgeç" }).click();
    expect(await currentStep(app)).toContain("Belgeler");
    await button(app, "İleri").click();
    await confirm.getByRole("button", { name: "Evet, onaylıyorum" }).click();
    expect(await currentStep(app)).toContain("Şablon ve Rol");
    expect(app.consoleErrors).toEqual([]);
  });

  test("a 30-page preview draws only the pages near its view", async () => {
    const app = await start();
    await scan(app);
    await docList(app).getByRole("listitem").filter({ hasText: "kira.pdf" }).getByRole("button", { name: "Görüntüle" }).click();
    const preview = dialog(app, "Önizleme: <b>Kira</b> sözleşmesi");
    await preview.getByText("<b>Kira</b> sözleşmesi · 30 sayfa").waitFor();
    expect(await preview.getByText("Salt okunur").count()).toBe(1);
    const drawn = () =>
      preview.locator(".bulk-preview__page").evaluateAll((pages) =>
        pages.flatMap((p, i) => (p.querySelector("canvas")?.width ? [i + 1] : [])),
      );
    await expect.poll(async () => (await drawn()).length).toBeGreaterThan(0);
    const atTop = await drawn();
    expect(atTop[0]).toBe(1);
    expect(atTop.length).toBeLessThan(6);
    expect(await preview.locator(".bulk-preview__page").count()).toBe(30);
    await app.screenshot("bulk-preview");

    await preview.locator(".bulk-preview__pages").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(async () => (await drawn()).includes(30)).toBe(true);
    const atEnd = await drawn();
    expect(atEnd.includes(1)).toBe(false);
    expect(atEnd.length).toBeLessThan(6);
    expect((await app.calls()).filter((c) => c.cmd === "open_pdf").map((c) => c.args.path)).toEqual([kScanned[1]!.path]);
    await app.page.keyboard.press("Escape");
    await expect.poll(() => preview.count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("step 2, the template and role", () => {
  test("the empty list, the way to the template editor and back, then a role preview without the e-mail line", async () => {
    const app = await toEmptyTemplateStep();
    expect(await wizard(app).getByText("Şablonu kaydedince buraya dönebilir", { exact: false }).count()).toBe(1);
    expect(await button(app, "İleri").getAttribute("title")).toBe("Bir şablon seçin.");

    await button(app, "Şablon Oluştur").click();
    expect(await app.page.getByRole("tab", { name: /Şablon Editörü/ }).getAttribute("aria-selected")).toBe("true");
    await app.page.getByRole("tab", { name: /Toplu İmza/ }).click();
    expect(await currentStep(app)).toContain("Şablon ve Rol");

    await app.addRules([{ cmd: "template_list", answer: { ok: true, v: [kTemplate] } }]);
    await button(app, "Yenile").click();
    await wizard(app).getByLabel("Şablon").selectOption(kTemplate.id);
    expect(await button(app, "İleri").getAttribute("title")).toBe("İmzalayacağınız rolü seçin.");
    await wizard(app).getByRole("radio", { name: "Ev sahibi" }).check();
    await wizard(app).getByRole("img", { name: "İmza görünümü önizlemesi" }).waitFor();
    const call = (await app.calls()).filter((c) => c.cmd === "preview_appearance").at(-1)!;
    expect(call.args.widthPt).toBe(179);
    expect(call.args.heightPt).toBe(67);
    expect((call.args.policy as { text_lines: { key: string }[] }).text_lines.map((l) => l.key)).toEqual(["name", "title"]);
    await app.screenshot("bulk-step2");
    expect(app.consoleErrors).toEqual([]);
  });

  test("the template opened in the editor arrives chosen through '← Toplu imzaya dön'", async () => {
    const app = await toEmptyTemplateStep();
    await app.addRules([
      { cmd: "template_list", answer: { ok: true, v: [kTemplate] } },
      { cmd: "template_get", answer: { ok: true, v: kTemplate } },
      { cmd: "template_doc_link_get", answer: { ok: true, v: null } },
    ]);
    const editor = app.page.getByTestId("central").locator(".template-page");
    const back = editor.getByRole("button", { name: "← Toplu imzaya dön" });

    await button(app, "Şablon Oluştur").click();
    await editor.getByLabel("Kayıtlı şablonlar").selectOption(kTemplate.id);
    await expect.poll(() => editor.getByLabel("Şablon adı").inputValue()).toBe(kTemplate.name);
    await back.click();
    await expect.poll(() => wizard(app).getByLabel("Şablon").inputValue()).toBe(kTemplate.id);
    expect(await currentStep(app)).toContain("Şablon ve Rol");
    await wizard(app).getByRole("radio", { name: "Kiracı" }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("the run", () => {
  test("sends the request, shows its phases, closes the dialog at the first file, counts down, and stops on Durdur", async () => {
    const app = await start([{ cmd: "bulk_sign", answer: { pending: true } }, ...bulkRules()]);
    await toSignStep(app, "B-T");
    await typeAndConfirm(app, "482916");
    await expect.poll(async () => (await bulkSignArgs(app)).length).toBe(1);
    expect((await bulkSignArgs(app))[0]).toEqual({
      file_paths: kReadablePaths,
      template_id: kTemplate.id,
      role_name: "Kiracı",
      cert_thumbprint: "ab12",
      overwrite_policy: "suffix",
      output_placement: { kind: "nested_folder" },
      confirm_final_try: false,
      level: "B-T",
      confirm_revocation_unavailable: false,
      pin: "482916",
    });
    const steps = () => pinDialog(app).locator(".pin-modal__step").evaluateAll((rows) => rows.map((r) => (r as HTMLElement).dataset.state));
    expect(await steps()).toEqual(["active", "pending", "pending"]);
    expect(await pinDialog(app).getByLabel("PIN").inputValue()).toBe("");
    await app.progress("bulk_sign", "channel", 0, ev.started(4));
    await expect.poll(steps).toEqual(["done", "active", "pending"]);
    await app.progress("bulk_sign", "channel", 1, ev.fileStarted(0, 4, "derin.pdf"));
    await expect.poll(steps).toEqual(["done", "done", "active"]);
    await app.screenshot("bulk-pin-running");

    await app.progress("bulk_sign", "channel", 2, ev.succeeded(0, "/h/ali/Sözleşmeler/a/x/y/imzali/derin.pdf", 2000));
    await expect.poll(() => pinDialog(app).count()).toBe(0);
    await app.progress("bulk_sign", "channel", 3, ev.fileStarted(1, 4, "kira.pdf"));
    await app.progress("bulk_sign", "channel", 4, ev.failed(1, "kira.pdf", "BOZUK_PDF", "PDF bozuk veya PDF değil, atlandı"));
    await wizard(app).getByText("2/4 belge · Kalan süre: ~4 sn").waitFor();
    expect(await wizard(app).getByRole("progressbar").getAttribute("aria-valuenow")).toBe("2");
    expect(await wizard(app).getByRole("list", { name: "Başarısız ve atlanan belgeler" }).getByRole("listitem").count()).toBe(1);
    await app.progress("bulk_sign", "channel", 5, ev.fileStarted(2, 4, "<img src=x onerror=alert(1)>.pdf"));
    await wizard(app).getByText("İşleniyor: <img src=x onerror=alert(1)>.pdf").waitFor();
    await app.screenshot("bulk-progress");

    await button(app, "Durdur").click();
    await expect.poll(async () => (await app.commands()).includes("bulk_cancel")).toBe(true);
    await app.progress("bulk_sign", "channel", 6, ev.succeeded(2, "/h/ali/Sözleşmeler/imzali/x_imzali.pdf", 1000));
    await app.progress("bulk_sign", "channel", 7, ev.finished(2, 1, 0));
    await app.settle("bulk_sign", summary({ ok: 2, failed: 1 }));
    await wizard(app).getByRole("heading", { name: "Toplu imzalama iptal edildi" }).waitFor();
    expect(await wizard(app).getByText("2 başarılı").count()).toBe(1);
    expect(await secretLeaked(app, "482916")).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("leaving the view closes the PIN dialog and empties the PIN; coming back keeps the wizard", async () => {
    const app = await start();
    await toSignStep(app);
    await button(app, "İmzala").click();
    await pinDialog(app).getByLabel("PIN").fill("9911");
    expect(await app.emit("menu:imza_dogrula")).toBe(true);
    await expect.poll(() => pinDialog(app).count()).toBe(0);
    await app.page.getByRole("tab", { name: /Toplu İmza/ }).click();
    expect(await currentStep(app)).toContain("İmzala");
    await button(app, "İmzala").click();
    expect(await pinDialog(app).getByLabel("PIN").inputValue()).toBe("");
    expect(app.consoleErrors).toEqual([]);
  });

  test("a rejected call ends on step 4 with its text and nothing to download", async () => {
    const app = await start([{ cmd: "bulk_sign", answer: { ok: false, v: "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun." } }, ...bulkRules()]);
    await toSignStep(app);
    await typeAndConfirm(app, "1234");
    await wizard(app).getByRole("heading", { name: "Toplu imzalama tamamlanamadı" }).waitFor();
    expect(await wizard(app).getByRole("alert").allTextContents()).toEqual(["Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun."]);
    expect(await button(app, "Raporu İndir").isDisabled()).toBe(true);
    expect(await button(app, "Çıktı klasörünü aç").isDisabled()).toBe(true);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("the stops before the first file", () => {
  test.each([
    ["CERT_CONFIRM_REQUIRED_DISABLED", "B-B", "Sertifika kontrolü kapalı: imzalarınız doğrulanmadan atılacak", "Kontrol yapmadan imzala", true],
    ["CERT_CONFIRM_REQUIRED_UNVERIFIABLE", "B-T", "Sertifikanızın iptal durumu doğrulanamadı", "İptal durumunu doğrulamadan imzala", false],
  ])("%s at %s: the notice, the PIN typed again and the resent call", async (code, level, heading, confirmLabel, timestampSentence) => {
    const reason = "Sertifikanın iptal durumu doğrulanamadı.";
    const rules: MockRule[] = [
      {
        cmd: "bulk_sign",
        answer: summary({ aborted_code: code }),
        channel: { arg: "channel", messages: [ev.aborted(code, reason, 0)] },
      },
      ...bulkRules(),
    ];
    const app = await start(rules);
    await toSignStep(app, level);
    await typeAndConfirm(app, "7301");
    const risk = pinDialog(app).getByRole("alert").filter({ hasText: heading });
    await risk.waitFor();
    expect(await currentStep(app)).toContain("İmzala");
    expect(await risk.getByText("Dikkat:").count()).toBe(timestampSentence ? 1 : 0);
    expect(await risk.getByText("4 belgenin tamamı").count()).toBe(1);
    if (timestampSentence) await app.screenshot("bulk-risk-notice");
    const confirm = risk.getByRole("button", { name: confirmLabel });
    expect(await confirm.isDisabled()).toBe(true);
    await app.addRules([{ cmd: "bulk_sign", answer: summary({ ok: 4 }), channel: { arg: "channel", messages: [ev.succeeded(0, "/h/imzali/a.pdf", 10)] } }]);
    await pinDialog(app).getByLabel("PIN").fill("7302");
    await confirm.click();
    await wizard(app).getByRole("heading", { name: "Toplu imzalama tamamlandı" }).waitFor();
    const sent = await bulkSignArgs(app);
    expect(sent.map((a) => [a.pin, a.confirm_revocation_unavailable])).toEqual([
      ["7301", false],
      ["7302", true],
    ]);
    expect(app.consoleErrors).toEqual([]);
  });

  test("the final try: the warning on entering, nothing started, the warning again, then the run with the typed PIN", async () => {
    const app = await start([{ cmd: "bulk_sign", answer: summary({ ok: 4 }) }, ...bulkRules({ pinGate: "hard_stop_final_try" })]);
    await enterSignStep(app);
    const warning = dialog(app, "Son deneme uyarısı");
    await warning.waitFor();
    expect(await wizard(app).getByText("Son deneme hakkınız kaldı. Yanlış PIN token'ınızı kilitler.").count()).toBe(1);
    await app.screenshot("bulk-final-try");
    await warning.getByRole("button", { name: "Eminim, devam" }).click();
    expect(await bulkSignArgs(app)).toEqual([]);

    await typeAndConfirm(app, "5555");
    await warning.waitFor();
    expect(await pinDialog(app).count()).toBe(0);
    await warning.getByRole("button", { name: "Vazgeç" }).click();
    expect(await bulkSignArgs(app)).toEqual([]);

    await typeAndConfirm(app, "5556");
    await warning.getByRole("button", { name: "Eminim, devam" }).click();
    await wizard(app).getByRole("heading", { name: "Toplu imzalama tamamlandı" }).waitFor();
    expect((await bulkSignArgs(app)).map((a) => [a.pin, a.confirm_final_try])).toEqual([["5556", true]]);
    expect(await secretLeaked(app, "5555")).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a locked token keeps İmzala disabled with its reason", async () => {
    const app = await start(bulkRules({ pinGate: "locked_refuse" }));
    await enterSignStep(app);
    await wizard(app).getByText("Token kilitli. ESHS'nizden aldığınız PUK ile", { exact: false }).waitFor();
    expect(await button(app, "İmzala").isDisabled()).toBe(true);
    expect(await button(app, "İmzala").getAttribute("title")).toBe("Token kilitli. ESHS'nizden PUK ile açmanız gerekiyor.");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("step 4, the result", () => {
  const kOutput = "/h/ali@kurum/Sözleşmeler/imzali/ana.pdf";
  const kReport = "/h/ali/.kalvex-qes/reports/bulk-20260304-090000.csv";
  const kErrorDir = "/h/ali/Sözleşmeler/hatali";
  const finishedRun: MockRule = {
    cmd: "bulk_sign",
    answer: summary({ ok: 2, failed: 1, skipped: 1, report_path: kReport, error_dirs: [kErrorDir] }),
    channel: {
      arg: "channel",
      messages: [
        ev.started(4),
        ev.succeeded(0, kOutput, 1200, "B-T"),
        ev.failed(1, "kira.pdf", "TSA_HATASI", 'Zaman damgası alınamadı; "yeniden" deneyin'),
        ev.skipped(2, "<img src=x onerror=alert(1)>.pdf", "Var olan çıktı atlandı"),
        ev.succeeded(3, "/h/ali@kurum/Sözleşmeler/imzali/derin.pdf", 800, "B-T"),
        ev.finished(2, 1, 1),
      ],
    },
  };

  test("counts, failures, the downloaded report and one reveal per button of the run's own paths", async () => {
    const app = await start([finishedRun, { cmd: "bulk_reveal", when: { path: kReport }, answer: { ok: false, v: "Klasör açılamadı. Yolu dosya yöneticisinde açın." } }, ...bulkRules()]);
    await toSignStep(app, "B-LT");
    await typeAndConfirm(app, "1234");
    await wizard(app).getByRole("heading", { name: "Toplu imzalama tamamlandı" }).waitFor();
    expect(await wizard(app).locator(".bulk-result__counts").textContent()).toBe("2 başarılı1 başarısız1 atlandı");
    const failures = wizard(app).getByRole("list", { name: "Başarısız ve atlanan belgeler" }).getByRole("listitem");
    expect(await failures.allTextContents()).toEqual([
      'kira.pdfBaşarısız (TSA_HATASI)Zaman damgası alınamadı; "yeniden" deneyin',
      "<img src=x onerror=alert(1)>.pdfAtlandıVar olan çıktı atlandı",
    ]);
    expect(await wizard(app).locator(".bulk-failures img").count()).toBe(0);
    await app.screenshot("bulk-result");

    const [download] = await Promise.all([app.page.waitForEvent("download"), button(app, "Raporu İndir").click()]);
    expect(download.suggestedFilename()).toMatch(/^toplu-imza-raporu-\d{8}-\d{4}\.csv$/);
    const bytes = await new Promise<Buffer>((resolve, reject) => {
      download.createReadStream().then((stream) => {
        const parts: Buffer[] = [];
        stream.on("data", (c: Buffer) => parts.push(c));
        stream.on("end", () => resolve(Buffer.concat(parts)));
        stream.on("error", reject);
      }, reject);
    });
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString("utf8").split("\r\n");
    expect(lines).toHaveLength(6);
    expect(lines[0]).toBe("sira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;imza_zamani;seviye;sure_ms;hata_kodu;hata_aciklamasi");
    expect(lines[1]).toMatch(/^1;ana\.pdf;\/h\/ali\/Sözleşmeler\/a\/x\/y\/derin\.pdf;BAŞARILI;Kiracı;AYŞE YILMAZ;Kalvex Test Kök;\/h\/ali@kurum\/Sözleşmeler\/imzali\/ana\.pdf;\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+03:00;B-T;1200;;$/);
    expect(lines[2]).toBe('2;kira.pdf;/h/ali/Sözleşmeler/a/x/kira.pdf;BAŞARISIZ;Kiracı;AYŞE YILMAZ;Kalvex Test Kök;;;B-LT;;TSA_HATASI;"Zaman damgası alınamadı; ""yeniden"" deneyin"');
    expect(lines[3]).toBe("3;<img src=x onerror=alert(1)>.pdf;/h/ali/Sözleşmeler/<img src=x onerror=alert(1)>.pdf;ATLANDI;Kiracı;AYŞE YILMAZ;Kalvex Test Kök;;;B-LT;;;Var olan çıktı atlandı");
    expect(lines[5]).toBe("");

    await button(app, "Çıktı klasörünü aç").click();
    await button(app, "Raporu Göster").click();
    await button(app, "Klasörü Aç").click();
    await expect.poll(async () => (await app.calls()).filter((c) => c.cmd === "bulk_reveal").length).toBe(3);
    expect((await app.calls()).filter((c) => c.cmd === "bulk_reveal").map((c) => c.args)).toEqual([
      { path: "/h/ali@kurum/Sözleşmeler/imzali" },
      { path: kReport },
      { path: kErrorDir },
    ]);
    expect(await wizard(app).locator(".bulk-reveal").filter({ hasText: "Raporu Göster" }).getByRole("alert").textContent()).toBe(
      "Klasör açılamadı. Yolu dosya yöneticisinde açın.",
    );
    expect(await wizard(app).getByText(`Hatalı dosyalar: ${kErrorDir}`).count()).toBe(1);

    await button(app, "Yeni toplu iş").click();
    expect(await wizard(app).getByText("Henüz belge seçilmedi.").count()).toBe(1);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("the idle freeze and the list's lifetime", () => {
  test("30 idle minutes freeze the list until a completed login; 8 hours reset it", async () => {
    const app = await start(
      [{ cmd: "auth_login", answer: { ok: true, v: { kind: "authenticated", logged_in: true, email: "ayse@ornek.com.tr", display_name: "Ayşe Yılmaz", is_admin: false, restore_hint: "none" } } }, ...bulkRules()],
      kStart,
    );
    await scan(app);
    await app.page.clock.runFor("29:30");
    expect(await docList(app).count()).toBe(1);
    // The check runs every 30 seconds, so the freeze comes within half a minute.
    await app.page.clock.runFor("01:01");
    const gate = wizard(app).getByRole("alert").filter({ hasText: "Oturum donduruldu" });
    await gate.waitFor();
    expect(await gate.locator("svg").count()).toBe(1);
    await app.screenshot("bulk-freeze");

    await gate.getByRole("button", { name: "Kimliğimi Doğrula ve Devam Et" }).click();
    const login = dialog(app, "Giriş Yap");
    await login.waitFor();
    await app.page.keyboard.press("Escape");
    await expect.poll(() => login.count()).toBe(0);
    expect(await gate.count()).toBe(1);

    await gate.getByRole("button", { name: "Kimliğimi Doğrula ve Devam Et" }).click();
    await app.page.getByLabel("E-posta").fill("ayse@ornek.com.tr");
    await app.page.getByLabel("Şifre", { exact: true }).fill("Parola-1");
    await login.getByRole("button", { name: "Giriş Yap" }).click();
    await docList(app).waitFor();
    expect(await wizard(app).getByText("5 belge bulundu, 4 tanesi seçili.").count()).toBe(1);

    // Activity keeps it open, but not past 8 hours from when the list began.
    for (let i = 0; i < 15; i += 1) {
      await app.page.clock.fastForward("29:00");
      await docList(app).getByRole("checkbox", { name: "derin.pdf" }).click();
    }
    expect(await gate.count()).toBe(0);
    // The check runs every 30 seconds from the wizard's first showing.
    await app.page.clock.fastForward("15:30");
    await wizard(app).getByText("Henüz belge seçilmedi.").waitFor();
    expect(await gate.count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("keyboard", () => {
  test("each modal keeps Tab inside and closes on Escape; folder rows and tick boxes answer Enter and Space", async () => {
    const app = await start(bulkRules({ pinGate: "hard_stop_final_try" }));
    await scan(app);
    const folder = docList(app).getByRole("button", { name: /^x/ });
    await folder.focus();
    await app.page.keyboard.press("Enter");
    expect(await folder.getAttribute("aria-expanded")).toBe("false");
    await app.page.keyboard.press("Space");
    expect(await folder.getAttribute("aria-expanded")).toBe("true");
    const tick = docList(app).getByRole("checkbox", { name: "kira.pdf" });
    await tick.focus();
    await app.page.keyboard.press("Enter");
    expect(await tick.isChecked()).toBe(false);
    await app.page.keyboard.press("Space");
    expect(await tick.isChecked()).toBe(true);

    const trapped = async (name: string) => {
      const box = dialog(app, name);
      await box.waitFor();
      for (let i = 0; i < 12; i += 1) {
        await app.page.keyboard.press(i % 2 === 0 ? "Tab" : "Shift+Tab");
        await app.page.keyboard.press("Tab");
        expect(await box.evaluate((el) => el.contains(document.activeElement))).toBe(true);
      }
      await app.page.keyboard.press("Escape");
      await expect.poll(() => box.count()).toBe(0);
    };
    await docList(app).getByRole("button", { name: "Görüntüle" }).first().click();
    await trapped("Önizleme: <img src=x onerror=alert(1)>.pdf");
    await button(app, "İleri").click();
    await trapped("Belgeleri kontrol ettiniz mi?");
    await button(app, "İleri").click();
    await dialog(app, "Belgeleri kontrol ettiniz mi?").getByRole("button", { name: "Evet, onaylıyorum" }).click();
    await wizard(app).getByLabel("Şablon").selectOption(kTemplate.id);
    await wizard(app).getByRole("radio", { name: "Kiracı" }).check();
    await button(app, "İleri").click();
    await trapped("Son deneme uyarısı");
    await button(app, "İmzala").click();
    await trapped("PIN girişi");
    expect(app.consoleErrors).toEqual([]);
  });
});

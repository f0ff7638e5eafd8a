import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { openPdfReply } from "../test-support/pdfFixture";
import {
  docTimestamp,
  folderEntry,
  indeterminate,
  invalid,
  report,
  signature,
  unreadableEntry,
  verifyDto,
} from "../test-support/verificationFixtures";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

type Rect = [number, number, number, number];
const kPdf = "/ev/gelen/iki-imzalı-karar.pdf";
const kPdfPages = [
  {
    width: 600,
    height: 800,
    signatureFields: [
      { name: "A", rect: [60, 640, 260, 700] as Rect },
      { name: "B", rect: [320, 640, 520, 700] as Rect },
    ],
  },
];
const kTwo = report([signature(), indeterminate({ signer_cn: "Ali Can Öztürk" })]);

const view = (app: AppPage) => app.page.getByRole("region", { name: "Belge Doğrula" });
const panel = (app: AppPage) => app.page.getByRole("region", { name: "İmza Paneli" });
const chooseFile = (app: AppPage) => view(app).getByRole("button", { name: /^(Belge Seç…|Doğrulanıyor…)$/ });
const chooseFolder = (app: AppPage) => view(app).getByRole("button", { name: "Klasör Doğrula…" });

async function openVerifyView(rules: MockRule[]): Promise<AppPage> {
  const app = await openApp(harness, rules, { viewport: { width: 1400, height: 900 } });
  await app.page.getByRole("button", { name: "Belge doğrula", exact: true }).click();
  await view(app).waitFor();
  return app;
}

const verifyCalls = async (app: AppPage) => (await app.commands()).filter((c) => c === "verify_document").length;

describe("document verification view", () => {
  test("one PDF: the busy state, then the long count text, the document in view mode and the panel's signatures", async () => {
    const app = await openVerifyView([
      { cmd: "verify_document", when: { path: null }, answer: { pending: true } },
      { cmd: "open_pdf", when: { path: kPdf }, answer: { ok: true, v: openPdfReply(kPdf, kPdfPages) } },
    ]);
    await chooseFile(app).click();
    await view(app).getByRole("status").filter({ hasText: "Belgeler çevrimdışı inceleniyor…" }).waitFor();
    expect(await chooseFile(app).textContent()).toBe("Doğrulanıyor…");
    expect([await chooseFile(app).isDisabled(), await chooseFolder(app).isDisabled()]).toEqual([true, true]);
    await app.settle("verify_document", { ok: true, v: verifyDto(kPdf, kTwo) });

    await view(app)
      .getByText("2 imza bulundu. Ayrıntılar sağdaki İmza Paneli'nde; belgedeki imza damgasına tıklayarak da açabilirsiniz.")
      .waitFor();
    await view(app).getByLabel("Sayfa 1", { exact: true }).waitFor();
    await view(app).getByRole("button", { name: "İmza 2, ayrıntıları göster" }).waitFor();
    expect(await view(app).locator(".placement").count()).toBe(0);
    expect(await panel(app).getByRole("status", { name: "İmza doğrulama sonucu: Doğrulanamadı" }).count()).toBe(1);
    expect(await panel(app).locator(".sig-node").count()).toBe(2);
    // The panel of this view shows the store; it verifies nothing itself.
    expect(await verifyCalls(app)).toBe(1);
    expect(await chooseFile(app).textContent()).toBe("Belge Seç…");

    await view(app).getByRole("button", { name: "İmza 2, ayrıntıları göster" }).click();
    await app.page.getByRole("dialog", { name: "İmza Ayrıntıları" }).getByText("Ali Can Öztürk").first().waitFor();
    await app.page.keyboard.press("Escape");
    await app.screenshot("verify-view-pdf");

    // A cancelled dialog keeps the screen as it was.
    await app.addRules([{ cmd: "verify_document", answer: { ok: true, v: null } }]);
    await chooseFile(app).click();
    await expect.poll(() => verifyCalls(app)).toBe(2);
    await expect.poll(() => chooseFile(app).isDisabled()).toBe(false);
    expect(await view(app).getByText(/^2 imza bulundu\. Ayrıntılar/).count()).toBe(1);
    expect(app.consoleErrors).toEqual([]);
  });

  test("a detached signature the viewer cannot open shows its cards; outside names stay text; a rejection shows its text", async () => {
    const kP7s = "/ev/gelen/<b>sözleşme<b>.pdf.p7s";
    const cards = report([
      indeterminate({ signer_cn: `<img src=x onerror="window.__hostile=1">`, serial_masked: "", integrity_evaluated: false }),
    ]);
    const app = await openVerifyView([
      { cmd: "verify_document", when: { path: null }, answer: { ok: true, v: verifyDto(kP7s, cards) } },
      { cmd: "open_pdf", when: { path: kP7s }, answer: { ok: false, v: "Bu dosya bir PDF değil." } },
    ]);
    await chooseFile(app).click();
    await view(app).getByRole("status").filter({ hasText: /^1 imza bulundu$/ }).waitFor();
    const first = view(app).getByRole("region", { name: "İmza 1: Doğrulanamadı" });
    await first.waitFor();
    expect(await first.getByText("Bu imzanın kriptografisi bu sürümde doğrulanmadı; imzalayan bilgisi yalnızca sertifikadan okundu, imzanın gerçekten geçerli olduğu doğrulanmadı.").count()).toBe(1);
    expect(await first.locator(".sig-rows__value").nth(2).textContent()).toBe("—");
    expect(await view(app).locator(".report-card").count()).toBe(1);
    expect(await view(app).locator(".file-name-line").textContent()).toBe("<b>sözleşme<b>.pdf.p7s");
    expect(await app.page.locator("img, .verify-view b").count()).toBe(0);
    await app.screenshot("verify-view-cards");

    for (const [answer, text] of [
      ["Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.", "Dosyaya erişim izni yok. Dosya izinlerini kontrol edin."],
      ["   ", "Belge doğrulanamadı. Lütfen tekrar deneyin."],
    ]) {
      await app.addRules([{ cmd: "verify_document", answer: { ok: false, v: answer } }]);
      await chooseFile(app).click();
      await view(app).getByRole("alert").filter({ hasText: text }).waitFor();
    }
    await app.addRules([{ cmd: "verify_folder", answer: { ok: false, v: "" } }]);
    await chooseFolder(app).click();
    await view(app).getByRole("alert").filter({ hasText: "Klasör doğrulanamadı. Lütfen tekrar deneyin." }).waitFor();
    expect(await app.page.evaluate(() => (window as unknown as { __hostile?: number }).__hostile)).toBeUndefined();
    expect(app.consoleErrors).toEqual([]);
  });

  test("a folder of five: the counts, rows opened by click, Enter and Space, the idle panel, then an empty folder", async () => {
    const longName = "çok-uzun-bir-dosya-adı-ile-gelen-ve-tabloya-sığmayan-imzalı-sözleşme-ekleri-2024.pdf";
    const folder = {
      dir_name: "Gelen Belgeler — Şubat",
      entries: [
        folderEntry("a-geçerli.pdf", report([signature(), docTimestamp({ signer_cn: null })])),
        folderEntry("b-doğrulanamadı.p7s", report([indeterminate()])),
        folderEntry(longName, report([invalid(), signature()])),
        folderEntry("<i>imzasız</i>.pdf", report([])),
        unreadableEntry("okunamayan.pdf"),
      ],
    };
    const app = await openVerifyView([
      { cmd: "verify_document", when: { path: null }, answer: { ok: true, v: verifyDto(kPdf, kTwo) } },
      { cmd: "open_pdf", when: { path: kPdf }, answer: { ok: true, v: openPdfReply(kPdf, kPdfPages) } },
      { cmd: "verify_folder", answer: { ok: true, v: folder } },
    ]);
    await chooseFile(app).click();
    await panel(app).locator(".sig-node").first().waitFor();
    await chooseFolder(app).click();
    await view(app).getByText("5 dosya tarandı · 1 geçerli · 1 doğrulanamadı · 1 geçersiz · 2 imzasız").waitFor();
    await panel(app).getByText("Bir belge açtığınızda ya da Belge Doğrula ile incelediğinizde imzaları burada görürsünüz.").waitFor();
    const table = view(app).getByRole("table", { name: "Toplu doğrulama sonuçları" });
    const detail = (name: string) => view(app).getByRole("dialog", { name: `${name} doğrulama detayı` });
    expect(await table.getByRole("row").count()).toBe(6);

    // The group and the rows are in tab order; Enter and Space open, Space without scrolling.
    const group = view(app).getByRole("group", { name: "Toplu doğrulama sonuç tablosu" });
    await group.focus();
    await app.page.keyboard.press("Tab");
    await app.page.keyboard.press("Enter");
    await detail("a-geçerli.pdf").getByRole("region", { name: "İmza 1: Geçerli" }).waitFor();
    const stamp = detail("a-geçerli.pdf").getByRole("region", { name: "Belge Zaman Damgası 2: Geçerli" });
    expect(await stamp.locator(".report-card__name").textContent()).toBe("Zaman Damgası Makamı");
    await app.page.keyboard.press("Tab");
    await app.page.keyboard.press("Tab");
    const scrolled = await view(app).locator(".verify-view__body").evaluate((el) => el.scrollTop);
    await app.page.keyboard.press(" ");
    await detail(longName).getByRole("region", { name: "İmza 1: Geçersiz" }).waitFor();
    expect(await detail("a-geçerli.pdf").count()).toBe(0);
    expect(await view(app).locator(".verify-view__body").evaluate((el) => el.scrollTop)).toBe(scrolled);
    await app.screenshot("verify-view-folder");

    await table.getByRole("row", { name: "okunamayan.pdf — detayı aç" }).click();
    await detail("okunamayan.pdf").getByRole("status").filter({ hasText: "Dosya okunamadı." }).waitFor();
    await table.getByRole("row", { name: "<i>imzasız</i>.pdf — detayı aç" }).click();
    await detail("<i>imzasız</i>.pdf").getByText("Bu belgede dijital imza bulunamadı.").waitFor();
    await detail("<i>imzasız</i>.pdf").getByRole("button", { name: "Kapat" }).click();
    expect(await view(app).locator(".folder-detail").count()).toBe(0);
    expect(await app.page.locator(".verify-view i").count()).toBe(0);

    await app.addRules([{ cmd: "verify_folder", answer: { ok: true, v: { dir_name: "Boş", entries: [] } } }]);
    await chooseFolder(app).click();
    await view(app).getByRole("status").filter({ hasText: "Bu klasörde imzalı belge bulunamadı." }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test("a long folder table draws only rows near the view, yet Tab walks every row and a focused row stays drawn", async () => {
    const entries = Array.from({ length: 300 }, (_, i) => folderEntry(`belge-${String(i + 1).padStart(3, "0")}.pdf`, report([signature()])));
    const app = await openVerifyView([{ cmd: "verify_folder", answer: { ok: true, v: { dir_name: "Arşiv", entries } } }]);
    await chooseFolder(app).click();
    const table = view(app).getByRole("table", { name: "Toplu doğrulama sonuçları" });
    await table.waitFor();
    expect(await table.getAttribute("aria-rowcount")).toBe("301");
    expect(await view(app).locator(".folder-table__row").count()).toBeLessThan(80);
    const focusedName = () => app.page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "");

    await view(app).getByRole("group", { name: "Toplu doğrulama sonuç tablosu" }).focus();
    for (let i = 0; i < 120; i += 1) await app.page.keyboard.press("Tab");
    expect(await focusedName()).toBe("belge-120.pdf — detayı aç");
    for (let i = 0; i < 20; i += 1) await app.page.keyboard.press("Shift+Tab");
    expect(await focusedName()).toBe("belge-100.pdf — detayı aç");

    // Scrolled far away, the focused row is still there, and Enter opens it.
    await view(app).locator(".folder-table").evaluate((el) => (el.scrollTop = el.scrollHeight));
    await view(app).getByRole("row", { name: "belge-300.pdf — detayı aç" }).waitFor();
    expect(await focusedName()).toBe("belge-100.pdf — detayı aç");
    await app.page.keyboard.press("Enter");
    await view(app).getByRole("dialog", { name: "belge-100.pdf doğrulama detayı" }).waitFor();
    expect(app.consoleErrors).toEqual([]);
  });

  test("the toolbar, the menu item and the empty panel's button each open the view", async () => {
    const app = await openApp(harness, []);
    await app.page.getByRole("button", { name: "Belge Doğrula…" }).click();
    await view(app).waitFor();
    await app.page.getByRole("button", { name: "İmza ekranı" }).click();
    await app.page.getByRole("menuitem", { name: "İmza" }).click();
    await app.page.getByRole("menu", { name: "İmza" }).getByRole("menuitem", { name: "Belge Doğrula" }).click();
    await view(app).waitFor();
    expect(await app.page.getByRole("button", { name: "Belge doğrula", exact: true }).getAttribute("aria-pressed")).toBe("true");
    expect(await app.page.getByRole("tab").count()).toBe(2);
    expect(app.consoleErrors).toEqual([]);
  });
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import type { MockRule } from "../test-support/mockBackend";
import { openPdfReply } from "../test-support/pdfFixture";
import { docTimestamp, indeterminate, invalid, report, signature, verifyDto } from "../test-support/verificationFixtures";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kSigned = "/ev/belgeler/imzalı-sözleşme-2024-çok-uzun-bir-dosya-adı-ile-gelen.pdf";
const kHostileName = `<img src=x onerror="window.__hostile=1">`;
const kHostileNote = "Not: <b>kalın değil</b>";
const kSignedPages = [
  {
    width: 600,
    height: 800,
    signatureFields: [
      { name: "Imza1", rect: [60, 640, 260, 700] as [number, number, number, number] },
      { name: "Imza2", rect: [320, 640, 520, 700] as [number, number, number, number] },
    ],
  },
  { width: 600, height: 800, signatureFields: [{ name: "Imza3", rect: [60, 60, 260, 120] as [number, number, number, number] }] },
];
// Three signatures with a document timestamp between the first and the others.
const kReport = report([
  signature({ signer_cn: "Ayşe Yılmaz Şişmanoğlu" }),
  docTimestamp(),
  indeterminate({ signer_cn: kHostileName, note: kHostileNote }),
  invalid({ signer_cn: "Mehmet Öztürk" }),
]);
const kOpenSigned: MockRule = { cmd: "open_pdf", answer: { ok: true, v: openPdfReply(kSigned, kSignedPages) } };
const kVerifySigned: MockRule = { cmd: "verify_document", when: { path: kSigned }, answer: { ok: true, v: verifyDto(kSigned, kReport) } };

const panel = (app: AppPage) => app.page.getByRole("region", { name: "İmza Paneli" });
const dialog = (app: AppPage) => app.page.getByRole("dialog");

async function openDocument(app: AppPage) {
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
}

const colour = (app: AppPage, selector: string) =>
  app.page.locator(selector).evaluateAll((els) => els.map((el) => getComputedStyle(el).color));

describe("signatures panel of the open document", () => {
  test("the panel's badges and nodes, the widgets' own entries and the detail window's keyboard rules", async () => {
    const app = await openApp(harness, [kOpenSigned, kVerifySigned], { viewport: { width: 1400, height: 900 } });
    await openDocument(app);
    const overall = panel(app).getByRole("status", { name: "İmza doğrulama sonucu: Geçersiz" });
    await overall.waitFor();
    expect(await overall.textContent()).toBe("İmzalar: Geçersiz");
    expect(await panel(app).getByText("3 imza · 1 belge zaman damgası").count()).toBe(1);
    const headers = panel(app).locator(".sig-node__header");
    expect(await headers.evaluateAll((els) => els.map((el) => el.getAttribute("aria-expanded")))).toEqual(["true", "false", "false", "false"]);
    expect(await colour(app, ".sig-node .verdict-badge")).toEqual([
      "rgb(46, 125, 50)",
      "rgb(46, 125, 50)",
      "rgb(138, 83, 0)",
      "rgb(198, 40, 40)",
    ]);
    // The first node is open with its rows; the others open on a click.
    expect(await panel(app).getByText("Ayşe Yılmaz Şişmanoğlu", { exact: true }).count()).toBe(2);
    expect(await panel(app).getByText("Güvenilen kök doğrulandı").count()).toBe(1);
    await headers.nth(2).click();
    expect(await headers.nth(2).getAttribute("aria-expanded")).toBe("true");
    await panel(app).getByText(kHostileNote).waitFor();
    await app.screenshot("signatures-panel");

    // Each widget opens its own entry: 1, 3 and 4 of the report.
    for (const [n, title] of [
      [1, "Ayşe Yılmaz Şişmanoğlu"],
      [3, kHostileName],
      [4, "Mehmet Öztürk"],
    ] as const) {
      await app.page.getByRole("button", { name: `İmza ${n}, ayrıntıları göster` }).click();
      await dialog(app).getByRole("heading", { name: "İmza Ayrıntıları" }).waitFor();
      const blocks = dialog(app).locator(".sig-block__title");
      expect(await blocks.first().textContent()).toBe(title);
      expect(await dialog(app).getByText("Belgedeki diğer kayıtlar (3) — zaman damgası, mühür ve diğer imzalar").count()).toBe(1);
      if (n === 3) await app.screenshot("signature-detail-dialog");
      await app.page.keyboard.press("Escape");
      await dialog(app).waitFor({ state: "detached" });
    }

    // Focus: "Kapat" first, Tab and Shift+Tab stay inside, Escape gives the focus back.
    const widget = app.page.getByRole("button", { name: "İmza 4, ayrıntıları göster" });
    await widget.focus();
    await app.page.keyboard.press("Enter");
    const close = dialog(app).getByRole("button", { name: "Kapat" });
    await expect.poll(() => close.evaluate((el) => el === document.activeElement)).toBe(true);
    const focused = () => app.page.evaluate(() => document.activeElement?.textContent ?? "");
    await app.page.keyboard.press("Tab");
    expect(await focused()).toMatch(/^Belgedeki diğer kayıtlar/);
    await app.page.keyboard.press("Tab");
    expect(await focused()).toBe("Kapat");
    await app.page.keyboard.press("Shift+Tab");
    await app.page.keyboard.press("Shift+Tab");
    expect(await focused()).toBe("Kapat");
    await app.page.keyboard.press("Escape");
    await dialog(app).waitFor({ state: "detached" });
    expect(await widget.evaluate((el) => el === document.activeElement)).toBe(true);

    // The backdrop closes it too; "Ayrıntı penceresi" on the timestamp makes it the primary block.
    await headers.nth(1).click();
    await panel(app).getByRole("button", { name: "Ayrıntı penceresi" }).nth(1).click();
    expect(await dialog(app).locator(".sig-block__title").first().textContent()).toBe("Test Zaman Damgası");
    await app.page.mouse.click(8, 450);
    await dialog(app).waitFor({ state: "detached" });

    // Outside text stays text: no element and no script came from it.
    expect(await app.page.locator(".sig-panel img, .sig-detail img").count()).toBe(0);
    expect(await app.page.locator(".sig-panel b, .sig-detail b").count()).toBe(0);
    expect(await app.page.evaluate(() => (window as unknown as { __hostile?: number }).__hostile)).toBeUndefined();
    expect(app.consoleErrors).toEqual([]);
  });

  test("an unsigned document, a document opened while another is verified, and the home view's reset", async () => {
    const kUnsigned = "/ev/imzasız.pdf";
    const kFirst = "/ev/ilk.pdf";
    const app = await openApp(harness, [
      { cmd: "open_pdf", when: { path: null }, answer: { ok: true, v: openPdfReply(kUnsigned, [{ width: 600, height: 800 }]) } },
      { cmd: "open_pdf", when: { path: kFirst }, answer: { ok: true, v: openPdfReply(kFirst, [{ width: 600, height: 800 }]) } },
      { cmd: "verify_document", when: { path: kFirst }, answer: { pending: true } },
      { cmd: "verify_document", when: { path: kUnsigned }, answer: { pending: true } },
    ], { storage: { "vivu-vevar.recent-files.v1": JSON.stringify([kFirst]) } });
    await openDocument(app);
    await panel(app).getByRole("status").filter({ hasText: "imzasız.pdf inceleniyor…" }).waitFor();
    // The document's path, then its hash: two runs, the last answer stays.
    await expect.poll(async () => (await app.commands()).filter((c) => c === "verify_document").length).toBe(2);
    await app.settle("verify_document", { ok: true, v: verifyDto(kUnsigned, report([])) });
    await app.settle("verify_document", { ok: true, v: verifyDto(kUnsigned, report([])) });
    await panel(app).getByText("Bu belgede dijital imza bulunamadı.").waitFor();
    expect(await panel(app).locator(".file-name-line").getAttribute("title")).toBe("imzasız.pdf");

    // The first document's verification is still running when the other one answers.
    await app.page.getByRole("button", { name: "İmza ekranı" }).click();
    await app.addRules([{ cmd: "verify_document", when: { path: kUnsigned }, answer: { ok: true, v: verifyDto(kUnsigned, report([], "PDF imza alanı yok")) } }]);
    await app.page.getByRole("button", { name: /ilk\.pdf/ }).click();
    await panel(app).getByText("ilk.pdf inceleniyor…").waitFor();
    await app.page.getByRole("tab", { name: /imzasız\.pdf/ }).click();
    await panel(app).getByText("PDF imza alanı yok").waitFor();
    while (await app.settle("verify_document", { ok: true, v: verifyDto(kFirst, report([signature()])) }));
    await app.page.waitForTimeout(200);
    expect(await panel(app).getByText("PDF imza alanı yok").count()).toBe(1);
    expect(await panel(app).getByRole("status", { name: /İmza doğrulama sonucu/ }).count()).toBe(0);

    // Home has no open document: the store is reset, and the verification view shows it idle.
    await app.page.getByRole("button", { name: "İmza ekranı" }).click();
    await app.page.getByRole("button", { name: "Belge doğrula", exact: true }).click();
    await panel(app).getByText("Bir belge açtığınızda ya da Belge Doğrula ile incelediğinizde imzaları burada görürsünüz.").waitFor();
    expect(app.consoleErrors).toEqual([]);
  });
});

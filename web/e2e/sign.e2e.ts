import { createHash } from "node:crypto";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, secretLeaked, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { drag } from "../test-support/drawing";
import type { MockAnswer, MockRule } from "../test-support/mockBackend";
import { openPdfReply } from "../test-support/pdfFixture";
import { kCardReady, kSignedIn } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kPage = { width: 600, height: 800 };
const kSource = openPdfReply("/b/sozlesme.pdf", [kPage]);
const kNoCard: MockRule = {
  cmd: "token_status",
  answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: false, cert_count: 0 } },
};
const kSignedInStart: MockRule = { cmd: "restore_session", answer: { ok: true, v: kSignedIn } };
const kOutput = "/b/sozlesme_imzali.pdf";
const signed = (outputPath = kOutput, level = "B-T"): MockAnswer => ({
  ok: true,
  v: { status: "signed", output_path: outputPath, achieved_level: level, timestamp_degraded: null },
});
const outcome = (v: Record<string, unknown>): MockAnswer => ({ ok: true, v });

const toolbarSign = (app: AppPage) => app.page.getByRole("toolbar", { name: "Araç çubuğu" }).getByRole("button", { name: "İmzala", exact: true });
const pinSection = (app: AppPage) => app.page.getByRole("region", { name: "PIN" });
const pinDialog = (app: AppPage) => app.page.getByRole("dialog", { name: "PIN girişi" });
const dialogButton = (app: AppPage, name: string) => pinDialog(app).getByRole("button", { name, exact: true });

async function start(rules: MockRule[], viewport = { width: 1280, height: 1000 }): Promise<AppPage> {
  return openApp(harness, [...rules, ...kCardReady, { cmd: "open_pdf", answer: { ok: true, v: kSource } }], { viewport });
}

async function openWithField(app: AppPage, level?: string) {
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
  await drag(app, [0.1, 0.7], [0.4, 0.8]);
  if (level) await app.page.getByRole("radio", { name: level }).check();
}

async function typePin(app: AppPage, pin: string) {
  await pinDialog(app).getByLabel("PIN").fill(pin);
}

// Presses the dialog's primary button and waits for the request it sends.
async function sendAttempt(app: AppPage, label: string): Promise<Record<string, unknown>> {
  const before = (await app.commands()).filter((c) => c === "sign_pdf").length;
  await dialogButton(app, label).click();
  await expect.poll(async () => (await app.commands()).filter((c) => c === "sign_pdf").length).toBe(before + 1);
  const calls = (await app.calls()).filter((c) => c.cmd === "sign_pdf");
  return calls.at(-1)!.args.request as Record<string, unknown>;
}

async function stepStates(app: AppPage): Promise<string[]> {
  return pinDialog(app)
    .locator(".pin-modal__step")
    .evaluateAll((rows) => rows.map((r) => `${r.textContent} · ${(r as HTMLElement).dataset.state}`));
}

async function fieldRows(app: AppPage): Promise<string[]> {
  return app.page.locator(".field-row__text, .field-list__placeholder").allTextContents();
}

// The typed PIN reaches no console line and no error report.
async function expectPinNowhere(app: AppPage, pins: string[]) {
  for (const pin of pins) expect(await secretLeaked(app, pin)).toBe(false);
  expect(app.consoleErrors).toEqual([]);
}

describe("the sign button's hint", () => {
  test("follows the blocker through sign-in, opening, drawing and the token, then names the selected field", async () => {
    const app = await start([
      { cmd: "auth_login", answer: { ok: true, v: { kind: "authenticated", ...kSignedIn } } },
    ]);
    const hint = () => toolbarSign(app).getAttribute("title");
    await pinSection(app).getByRole("button", { name: "İmzalamak için giriş yapın" }).click();
    expect(await hint()).toBe("İmzalamak için giriş yapın.");
    expect(await toolbarSign(app).isDisabled()).toBe(true);
    await app.page.getByLabel("E-posta").fill("ayse@ornek.com.tr");
    await app.page.getByLabel("Şifre", { exact: true }).fill("Parola-1");
    await app.page.getByRole("dialog", { name: "Giriş Yap" }).getByRole("button", { name: "Giriş Yap" }).click();
    await expect.poll(hint).toBe("Önce bir PDF belgesi açın.");

    await app.page.getByRole("button", { name: "Aç", exact: true }).click();
    await expect.poll(hint).toBe("Önce belge üzerine bir imza alanı çizin.");
    await drag(app, [0.1, 0.1], [0.3, 0.2]);
    await expect.poll(hint).toBe("Seçili alana imzanız atılacak");
    expect(await toolbarSign(app).isDisabled()).toBe(false);

    await app.addRules([kNoCard]);
    await pinSection(app).getByRole("button", { name: "Yenile" }).click();
    await expect.poll(hint).toBe("USB token takın ve sertifika seçin.");
    await app.addRules(kCardReady);
    await pinSection(app).getByRole("button", { name: "Yenile" }).click();
    await expect.poll(hint).toBe("Seçili alana imzanız atılacak");

    await drag(app, [0.5, 0.5], [0.7, 0.6]);
    await drag(app, [0.9, 0.9], [0.9, 0.9]);
    await expect.poll(hint).toBe("İmzalanacak alanı listeden seçin.");
    expect(await pinSection(app).getByRole("button", { name: "İmzala", exact: true }).getAttribute("title")).toBe("İmzalanacak alanı listeden seçin.");
    await app.page.getByRole("option", { name: /^Alan 1/ }).click();
    await expect.poll(hint).toBe("Seçili alana imzanız atılacak");
    await pinSection(app).getByText("Bu alana imzanız atılacak.").waitFor();

    // Escape closes the PIN dialog and gives the focus back.
    await toolbarSign(app).click();
    await pinDialog(app).waitFor();
    await app.page.keyboard.press("Escape");
    await pinDialog(app).waitFor({ state: "detached" });
    expect(await app.page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("İmzala");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("signing at B-T", () => {
  test("the PIN dialog, the steps as the messages arrive, the request, then the signed panel", async () => {
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: { pending: true } }]);
    await openWithField(app, "İmza + zaman damgası");
    await toolbarSign(app).click();
    const dialog = pinDialog(app);
    await dialog.waitFor();
    expect(await dialog.getByRole("heading").textContent()).toBe("AYŞE YILMAZ");
    expect(await app.page.evaluate(() => document.activeElement?.getAttribute("type"))).toBe("password");
    expect(await dialogButton(app, "İmzala").isDisabled()).toBe(true);
    await app.screenshot("pin-dialog-idle");

    const keypad = dialog.getByRole("group", { name: "Sayısal tuş takımı" });
    for (const key of ["1", "2", "3", "4"]) await keypad.getByRole("button", { name: key, exact: true }).click();
    await keypad.getByRole("button", { name: "Sil" }).click();
    expect(await dialog.getByLabel("PIN").inputValue()).toBe("123");
    await keypad.getByRole("button", { name: "Temizle" }).click();
    expect(await dialog.getByLabel("PIN").inputValue()).toBe("");
    expect(await keypad.getByRole("button", { name: "Sil" }).isDisabled()).toBe(true);
    await dialog.getByLabel("PIN").pressSequentially("246810");
    await app.page.keyboard.press("Enter");
    await app.page.waitForTimeout(100);
    expect(await app.commands()).not.toContain("sign_pdf");

    const request = await sendAttempt(app, "İmzala");
    expect(await dialog.getByLabel("PIN").inputValue()).toBe("");
    expect(await dialog.getByLabel("PIN").isDisabled()).toBe(true);
    expect(await dialogButton(app, "İmzalanıyor…").isDisabled()).toBe(true);
    expect(await toolbarSign(app).getAttribute("title")).toBe("İmzalama sürüyor.");
    const labels = [
      "Belge kontrol ediliyor",
      "Sertifika ve iptal durumu kontrol ediliyor",
      "PIN kontrol ediliyor ve imza atılıyor",
      "Zaman damgası alınıyor",
      "Belge kaydediliyor",
    ];
    const rows = (...states: string[]) => labels.map((label, i) => `${label} · ${states[i] ?? "pending"}`);
    expect(await stepStates(app)).toEqual(rows());
    const step = (i: number, name: string) => app.progress("sign_pdf", "progress", i, { type: "step_started", step: name });
    await step(0, "document_check");
    await expect.poll(() => stepStates(app)).toEqual(rows("active"));
    // The third message arrives before the second: it waits for it.
    await step(2, "pin_and_sign");
    await app.page.waitForTimeout(100);
    expect(await stepStates(app)).toEqual(rows("active"));
    await step(1, "cert_revocation_check");
    await expect.poll(() => stepStates(app)).toEqual(rows("done", "done", "active"));
    await app.screenshot("pin-dialog-running");
    await step(3, "timestamp");
    await step(4, "saving");
    await expect.poll(() => stepStates(app)).toEqual(rows("done", "done", "done", "done", "active"));

    const bytes = Buffer.from(kSource.bytes_base64, "base64");
    const fraction = (request.field as { rect_fraction: Record<string, number> }).rect_fraction;
    expect(request).toEqual({
      pdf_path: "/b/sozlesme.pdf",
      field: { page: 0, rect_fraction: fraction, page_geom: { wm: 600, hm: 800, rotate: 0, llx: 0, lly: 0 } },
      appearance: { text_lines: [], layout: "image-left", image_ratio: 40, border: true, show_emblem: true, show_legal_note: true },
      cert_thumbprint: "ab12",
      expected_sha256: createHash("sha256").update(bytes).digest("hex"),
      confirm_final_try: false,
      confirm_revocation_unavailable: false,
      level: "B-T",
      pin: "246810",
    });
    for (const [key, value] of Object.entries({ x: 0.1, y: 0.7, w: 0.3, h: 0.1 })) expect(fraction[key]).toBeCloseTo(value, 2);

    await app.settle("sign_pdf", signed());
    await dialog.waitFor({ state: "detached" });
    const panel = pinSection(app);
    await panel.getByText(`Belge imzalandı, zaman damgası eklendi ve kaydedildi: ${kOutput}`).waitFor();
    expect(await fieldRows(app)).toEqual(["Alan 1 · İmzalı ✓"]);
    expect(await app.page.getByRole("status", { name: "Durum çubuğu" }).getByRole("button").textContent()).toBe(`İmzalı çıktı: ${kOutput}`);
    expect(await toolbarSign(app).getAttribute("title")).toBe(`Yeni imza eklemek için imzalı çıktıyı açın: ${kOutput}`);
    const save = app.page.getByRole("button", { name: "Kaydet" });
    expect([await save.isDisabled(), await save.getAttribute("title")]).toEqual([false, `İmzalı çıktı kaydedildi (tıklayın: yolu kopyalar): ${kOutput}`]);
    await panel.getByRole("button", { name: "İmzalı Çıktıyı Aç" }).waitFor();
    expect(await panel.getByText("Bu alana imzanız atılacak.").count()).toBe(0);
    await app.screenshot("signed-panel");
    await expectPinNowhere(app, ["246810", "123"]);
  });
});

describe("outcomes in the dialog", () => {
  test("wrong PINs, the final try, a locked card, a refused certificate, a cancelled save and a blank failure", async () => {
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: { pending: true } }]);
    await openWithField(app);
    await toolbarSign(app).click();
    const alert = () => pinDialog(app).getByRole("alert").allTextContents();
    const attempt = async (answer: MockAnswer, label = "İmzala") => {
      await typePin(app, "975310");
      const request = await sendAttempt(app, label);
      await app.settle("sign_pdf", answer);
      await expect.poll(() => dialogButton(app, "İmzalanıyor…").count()).toBe(0);
      return request;
    };
    const wrongPin = "PIN hatalı. Lütfen kontrol edip tekrar deneyin.";

    await attempt(outcome({ status: "pin_incorrect", remaining_hint: 2, final_try: false, count_low: false }));
    expect(await alert()).toEqual([`${wrongPin} Kalan deneme: 2.`]);
    expect(await pinDialog(app).getByLabel("PIN").inputValue()).toBe("");
    expect(await dialogButton(app, "İmzala").isDisabled()).toBe(true);
    await app.screenshot("pin-dialog-wrong-pin");

    await attempt(outcome({ status: "pin_incorrect", remaining_hint: null, final_try: false, count_low: true }));
    expect(await alert()).toEqual([`${wrongPin} Deneme hakkınız azaldı.`]);

    await attempt(outcome({ status: "pin_incorrect", remaining_hint: null, final_try: true, count_low: true }));
    expect(await alert()).toEqual(["SON deneme hakkınız. Yanlış PIN kartınızı kilitler. PIN'inizi dikkatlice yeniden girip devam edin."]);
    const finalTry = await attempt(outcome({ status: "token_locked" }), "Yine de dene");
    expect(finalTry.confirm_final_try).toBe(true);
    expect(await alert()).toEqual(["PIN kilitlendi. Kartınızı kart yönetim yazılımıyla (PUK) açmanız gerekiyor."]);

    const unconfirmed = await attempt(outcome({ status: "final_try_confirm_required", confirmed: false, count_low: false }));
    expect(unconfirmed.confirm_final_try).toBe(false);
    expect(await alert()).toEqual([
      "Kartın deneme hakkı okunamadı (sürücü hatası) — gerçek durum bilinmiyor, olası son deneme gibi davranıyoruz. PIN'inizi dikkatlice yeniden girip devam edin.",
    ]);
    const confirmed = await attempt(outcome({ status: "cert_invalid", code: "CERT_REVOKED", message_tr: "Sertifikanız iptal edilmiş." }), "Yine de dene");
    expect(confirmed.confirm_final_try).toBe(true);
    expect(await alert()).toEqual(["Sertifikanız iptal edilmiş."]);

    await attempt(outcome({ status: "cancelled" }));
    expect(await pinDialog(app).getByRole("status").textContent()).toBe("Kaydetme iptal edildi. Belge imzalanmadı.");
    await attempt({ ok: false, v: "   " });
    expect(await alert()).toEqual(["İmzalama tamamlanamadı. Lütfen tekrar deneyin."]);
    expect(await fieldRows(app)).toEqual(["Alan 1 · Boş"]);
    await expectPinNowhere(app, ["975310"]);
  });

  test("signing without the revocation check, with both confirmations at once and with the check switched off", async () => {
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: { pending: true } }], { width: 1280, height: 1100 });
    await openWithField(app, "İmza + zaman damgası");
    await toolbarSign(app).click();
    const confirmation = pinDialog(app).locator(".token-panel__notice--final");
    await typePin(app, "864200");
    await sendAttempt(app, "İmzala");
    await app.settle("sign_pdf", outcome({ status: "revocation_unavailable_confirm_required", message_tr: "", code: "UNVERIFIABLE", recent_override_count: 3 }));
    await confirmation.first().waitFor();
    expect(await confirmation.first().locator("strong").allTextContents()).toEqual(["Sertifikanızın iptal durumu doğrulanamadı", "Dikkat:"]);
    expect(await confirmation.first().textContent()).toContain("Son 7 günde 3 kez doğrulama yapılmadan imzaladınız.");
    expect(await confirmation.first().textContent()).toContain("Bu imzada zaman damgası zorunlu tutulacak");
    const confirm = dialogButton(app, "İptal durumunu doğrulamadan imzala");
    expect(await confirm.isDisabled()).toBe(true);
    await typePin(app, "864200");
    expect(await confirm.isDisabled()).toBe(false);
    const again = await sendAttempt(app, "İptal durumunu doğrulamadan imzala");
    expect([again.confirm_revocation_unavailable, again.confirm_final_try]).toEqual([true, false]);

    // The card is at its final try as well: both warnings, one press confirms both.
    await app.settle("sign_pdf", outcome({ status: "final_try_confirm_required", confirmed: true, count_low: true }));
    await expect.poll(() => confirmation.count()).toBe(2);
    await typePin(app, "864200");
    await app.screenshot("pin-dialog-both-confirmations");
    const both = await sendAttempt(app, "İptal durumunu doğrulamadan imzala");
    expect([both.confirm_revocation_unavailable, both.confirm_final_try]).toEqual([true, true]);
    await app.settle("sign_pdf", outcome({ status: "cancelled" }));
    await expect.poll(() => confirmation.count()).toBe(0);

    await typePin(app, "864200");
    await sendAttempt(app, "İmzala");
    await app.settle("sign_pdf", outcome({ status: "revocation_unavailable_confirm_required", message_tr: "", code: "GATE_DISABLED", recent_override_count: 0 }));
    const gateOffHeading = confirmation.first().getByText("Sertifika kontrolü kapalı: imzanız doğrulanmadan atılacak");
    await gateOffHeading.waitFor();
    // A wrong PIN meanwhile keeps the question as it was asked.
    await typePin(app, "864200");
    await sendAttempt(app, "Kontrol yapmadan imzala");
    await app.settle("sign_pdf", outcome({ status: "pin_incorrect", remaining_hint: 2, final_try: false, count_low: false }));
    await pinDialog(app).getByText("PIN hatalı. Lütfen kontrol edip tekrar deneyin. Kalan deneme: 2.").waitFor();
    expect(await gateOffHeading.count()).toBe(1);
    await typePin(app, "864200");
    const gateOff = await sendAttempt(app, "Kontrol yapmadan imzala");
    expect(gateOff.confirm_revocation_unavailable).toBe(true);
    await app.progress("sign_pdf", "progress", 0, { type: "step_started", step: "document_check" });
    await app.progress("sign_pdf", "progress", 1, { type: "step_started", step: "cert_revocation_skipped" });
    await expect.poll(() => stepStates(app)).toContain("Sertifika kontrolü yapılmadan imzalandı · skipped");
    await app.settle("sign_pdf", signed());
    await pinDialog(app).waitFor({ state: "detached" });
    await expectPinNowhere(app, ["864200"]);
  });

  test("Vazgeç while signing leaves the signature running; its success shows in the panel", async () => {
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: { pending: true } }]);
    await openWithField(app);
    const signFromMenu = async () => {
      await app.page.getByRole("menuitem", { name: "İmza", exact: true }).click();
      await app.page.getByRole("menuitem", { name: "İmza At" }).click();
    };
    await app.page.getByRole("tab", { name: "Başlangıç" }).click();
    await signFromMenu();
    expect(await pinDialog(app).count()).toBe(0);
    await app.page.getByRole("tab", { name: "sozlesme.pdf" }).click();
    await signFromMenu();
    await typePin(app, "112358");
    await sendAttempt(app, "İmzala");
    expect(await dialogButton(app, "Vazgeç").isDisabled()).toBe(false);
    await dialogButton(app, "Vazgeç").click();
    await pinDialog(app).waitFor({ state: "detached" });
    expect(await toolbarSign(app).getAttribute("title")).toBe("İmzalama sürüyor.");
    await app.settle("sign_pdf", signed(kOutput, "B-B"));
    await pinSection(app).getByText(`Belge imzalandı ve kaydedildi: ${kOutput}`).waitFor();
    expect(await fieldRows(app)).toEqual(["Alan 1 · İmzalı ✓"]);
    await expectPinNowhere(app, ["112358"]);
  });
});

describe("fields list and level selector", () => {
  test("100 fields: a window of rows while scrolling, Backspace in a row, renumbering", async () => {
    const app = await start([], { width: 1280, height: 1100 });
    await app.page.getByRole("button", { name: "Aç", exact: true }).click();
    await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
    for (let i = 0; i < 100; i += 1) {
      const x = 0.02 + (i % 10) * 0.097;
      const y = 0.02 + Math.floor(i / 10) * 0.097;
      await drag(app, [x, y], [x + 0.05, y + 0.05]);
    }
    const viewport = app.page.locator(".field-list__viewport");
    expect((await viewport.boundingBox())?.height).toBe(320);
    expect(await app.page.getByRole("listbox", { name: "İmza alanları listesi" }).evaluate((el) => el.scrollHeight)).toBe(2600);
    const numbers = async () => (await fieldRows(app)).map((t) => Number(/^Alan (\d+)/.exec(t)?.[1]));
    expect(await numbers()).toEqual(Array.from({ length: 21 }, (_, i) => i + 1));
    await viewport.evaluate((el) => {
      el.scrollTop = 1300;
    });
    await expect.poll(numbers).toEqual(Array.from({ length: 21 }, (_, i) => i + 47));

    const row47 = app.page.getByRole("option", { name: /^Alan 47 ·/ });
    const id47 = await row47.getAttribute("data-field-id");
    const id48 = await app.page.getByRole("option", { name: /^Alan 48 ·/ }).getAttribute("data-field-id");
    await row47.focus();
    await app.page.keyboard.press("Backspace");
    await expect.poll(() => app.page.locator(".placement__field").count()).toBe(99);
    expect(await app.page.locator(`[data-field-id="${id47}"]`).count()).toBe(0);
    expect(await app.page.getByRole("option", { name: /^Alan 47 ·/ }).getAttribute("data-field-id")).toBe(id48);
    expect(await app.page.getByLabel("Sayfa 1", { exact: true }).count()).toBe(1);
    expect(app.consoleErrors).toEqual([]);
  });

  test("one unselected field: the level buttons are disabled with their hint, though signing would use it", async () => {
    const app = await start([kSignedInStart]);
    await openWithField(app, "Uzun vadeli + arşiv damgası");
    await drag(app, [0.9, 0.9], [0.9, 0.9]);
    const group = app.page.getByRole("radiogroup", { name: "İmza seviyesi" });
    expect(await group.getByRole("radio").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).disabled))).toEqual([true, true, true, true]);
    expect(await group.getByRole("radio", { checked: true }).getAttribute("value")).toBe("B-B");
    await app.page.getByText("İmza seviyesini ayarlamak için bir imza alanı seçin.").waitFor();
    expect(await toolbarSign(app).getAttribute("title")).toBe("Seçili alana imzanız atılacak");
    await app.page.getByRole("option", { name: /^Alan 1/ }).click();
    expect(await group.getByRole("radio", { checked: true }).getAttribute("value")).toBe("B-LTA");
    await app.page.getByRole("option", { name: /^Alan 1/ }).getByRole("button", { name: "Alanı sil" }).click();
    expect(await fieldRows(app)).toEqual(["Henüz alan yok"]);
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("signed output per document", () => {
  test("another open document keeps its own hint; the signed document names its own output", async () => {
    const other = openPdfReply("/b/ek.pdf", [kPage]);
    const app = await start([
      kSignedInStart,
      { cmd: "sign_pdf", answer: signed() },
    ]);
    await openWithField(app);
    await toolbarSign(app).click();
    await typePin(app, "135790");
    await dialogButton(app, "İmzala").click();
    await pinDialog(app).waitFor({ state: "detached" });
    await app.page.getByRole("tab", { name: "Başlangıç" }).click();
    await app.addRules([{ cmd: "open_pdf", when: { path: null }, answer: { ok: true, v: other } }]);
    await app.page.getByRole("button", { name: "Aç", exact: true }).click();
    await app.page.getByRole("tab", { name: "ek.pdf", selected: true }).waitFor();
    await expect.poll(() => toolbarSign(app).getAttribute("title")).toBe("Önce belge üzerine bir imza alanı çizin.");
    await drag(app, [0.1, 0.1], [0.3, 0.2]);
    await expect.poll(() => toolbarSign(app).getAttribute("title")).toBe("Seçili alana imzanız atılacak");
    await app.page.getByRole("tab", { name: "sozlesme.pdf" }).click();
    await expect.poll(() => toolbarSign(app).getAttribute("title")).toBe(`Yeni imza eklemek için imzalı çıktıyı açın: ${kOutput}`);
    expect(app.consoleErrors).toEqual([]);
  });

  test("opening a signed output saved over its source reloads that tab", async () => {
    const signedBytes = openPdfReply("/b/sozlesme.pdf", [kPage, kPage]);
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: signed("/b/sozlesme.pdf") }]);
    await openWithField(app);
    await toolbarSign(app).click();
    await typePin(app, "135790");
    await dialogButton(app, "İmzala").click();
    await pinSection(app).getByRole("button", { name: "İmzalı Çıktıyı Aç" }).waitFor();
    await app.addRules([{ cmd: "open_pdf", when: { path: "/b/sozlesme.pdf" }, answer: { ok: true, v: signedBytes } }]);
    await pinSection(app).getByRole("button", { name: "İmzalı Çıktıyı Aç" }).click();
    await app.page.getByLabel("Sayfa 2", { exact: true }).waitFor();
    expect(await app.page.getByRole("tablist", { name: "Açık sekmeler" }).getByRole("tab").count()).toBe(2);
    expect(await fieldRows(app)).toEqual(["Henüz alan yok"]);
    expect(await toolbarSign(app).getAttribute("title")).toBe("Önce belge üzerine bir imza alanı çizin.");
    expect(await app.page.getByRole("status", { name: "Durum çubuğu" }).textContent()).toBe("Hazır");
    expect(app.consoleErrors).toEqual([]);
  });
});

describe("the status bar's output path", () => {
  test("copies through the copy command when the clipboard refuses, and shows the path again 2,500 ms after the last click", async () => {
    const app = await start([kSignedInStart, { cmd: "sign_pdf", answer: signed() }]);
    await openWithField(app);
    await toolbarSign(app).click();
    await typePin(app, "135790");
    await dialogButton(app, "İmzala").click();
    const statusBar = app.page.getByRole("status", { name: "Durum çubuğu" });
    const pathButton = statusBar.getByRole("button");
    await pathButton.waitFor();
    expect(await pathButton.getAttribute("title")).toBe(`İmzalı çıktı yolu (tıklayın: panoya kopyalar): ${kOutput}`);
    await app.page.evaluate(() => {
      const copies: string[] = [];
      Object.assign(window, { copies });
      navigator.clipboard.writeText = () => Promise.reject(new Error("refused"));
      const command = document.execCommand.bind(document);
      document.execCommand = (name: string) => {
        const area = document.querySelector("textarea");
        copies.push(`${name}:${area?.value ?? ""}:${area?.readOnly}`);
        return command(name) || name === "copy";
      };
    });
    await app.page.clock.install();
    await pathButton.click();
    await expect.poll(() => pathButton.textContent()).toBe("İmzalı çıktı yolu panoya kopyalandı ✓");
    expect(await app.page.evaluate(() => (window as unknown as { copies: string[] }).copies)).toEqual([`copy:${kOutput}:true`]);
    expect(await app.page.locator("textarea").count()).toBe(0);

    await app.page.clock.runFor(2000);
    await app.page.evaluate(() => {
      document.execCommand = () => false;
    });
    await pathButton.click();
    await expect.poll(() => pathButton.textContent()).toBe(`Panoya kopyalanamadı, yolu elle seçin: ${kOutput}`);
    await app.page.clock.runFor(2000);
    expect(await pathButton.textContent()).toBe(`Panoya kopyalanamadı, yolu elle seçin: ${kOutput}`);
    await app.page.clock.runFor(600);
    await expect.poll(() => pathButton.textContent()).toBe(`İmzalı çıktı: ${kOutput}`);
    expect(app.consoleErrors).toEqual([]);
  });
});

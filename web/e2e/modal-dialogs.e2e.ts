import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { drag } from "../test-support/drawing";
import type { MockRule } from "../test-support/mockBackend";
import { openPdfReply } from "../test-support/pdfFixture";
import { kCert, kSignedIn } from "../test-support/signInRules";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const kOtherCert = { ...kCert, thumbprint: "cd34", subject_cn: "MEHMET KAYA" };
const kTwoCerts: MockRule[] = [
  { cmd: "token_status", answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: true, cert_count: 2 } } },
  { cmd: "list_certificates", answer: { ok: true, v: [kCert, kOtherCert] } },
  { cmd: "restore_session", answer: { ok: true, v: kSignedIn } },
  { cmd: "open_pdf", answer: { ok: true, v: openPdfReply("/b/sozlesme.pdf", [{ width: 600, height: 800 }]) } },
  { cmd: "sign_pdf", answer: { pending: true } },
];

const pinDialog = (app: AppPage) => app.page.getByRole("dialog", { name: "PIN girişi" });

async function openPinDialog(app: AppPage) {
  await app.page.getByRole("button", { name: "Aç", exact: true }).click();
  await app.page.getByLabel("Sayfa 1", { exact: true }).waitFor();
  await drag(app, [0.1, 0.3], [0.4, 0.4]);
  await app.page.getByRole("toolbar", { name: "Araç çubuğu" }).getByRole("button", { name: "İmzala", exact: true }).click();
  await pinDialog(app).waitFor();
}

// Whether the focused element lies inside the open dialog.
const focusInDialog = (app: AppPage) =>
  app.page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null && document.activeElement !== document.body);

describe("modal dialogs keep the keyboard and the pointer to themselves", () => {
  test("Shift+Tab round the PIN dialog never reaches the certificate list behind it", async () => {
    const app = await openApp(harness, kTwoCerts);
    await openPinDialog(app);
    const certificate = app.page.getByRole("combobox", { name: "Sertifika" });
    const chosen = await certificate.inputValue();
    const stops = await pinDialog(app).locator("button:not([disabled]), input:not([disabled])").count();
    for (let i = 0; i < stops + 2; i += 1) {
      await app.page.keyboard.press("Shift+Tab");
      expect(await focusInDialog(app)).toBe(true);
      await app.page.keyboard.press("ArrowUp");
    }
    expect(await certificate.inputValue()).toBe(chosen);
    expect(await pinDialog(app).getByRole("heading").textContent()).toBe("AYŞE YILMAZ");
    // Everything behind the dialog is inert: no key or click reaches it.
    expect(await app.page.locator("#root").evaluate((el) => (el as HTMLElement).inert)).toBe(true);
    await app.page.keyboard.press("Escape");
    await pinDialog(app).waitFor({ state: "detached" });
    expect(await app.page.locator("#root").evaluate((el) => (el as HTMLElement).inert)).toBe(false);
    expect(app.consoleErrors).toEqual([]);
  });

  test("Shift+Tab in Hakkında stays in the dialog; the side panel behind it is inert", async () => {
    const app = await openApp(harness, []);
    await app.page.getByRole("menuitem", { name: "Yardım" }).click();
    await app.page.getByRole("menuitem", { name: "Hakkında" }).click();
    const about = app.page.getByRole("dialog", { name: "Hakkında" });
    await about.waitFor();
    for (let i = 0; i < 3; i += 1) {
      await app.page.keyboard.press("Shift+Tab");
      expect(await focusInDialog(app)).toBe(true);
    }
    const inert = await app.page.evaluate(() =>
      [".menubar", ".toolbar", ".side-panel", ".statusbar"].map((s) => document.querySelector(s)?.closest("[inert]") !== null),
    );
    expect(inert).toEqual([true, true, true, true]);
    await about.getByRole("button", { name: "Kapat" }).click();
    expect(await app.page.locator("[inert]").count()).toBe(0);
    expect(app.consoleErrors).toEqual([]);
  });
});

// Whether the element's centre lies in the window and shows the element
// itself, not what scrolls or lies over it.
function uncovered(el: Element): boolean {
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return false;
  const hit = document.elementFromPoint(x, y);
  return hit !== null && (hit === el || el.contains(hit));
}

describe("the PIN dialog with the revocation question", () => {
  test.each([
    { width: 1024, height: 700 },
    { width: 1440, height: 900 },
  ])("fits a $width×$height window: title, question, PIN field and buttons in view", async (viewport) => {
    const app = await openApp(harness, kTwoCerts, { viewport });
    await openPinDialog(app);
    await pinDialog(app).getByLabel("PIN").fill("864200");
    await pinDialog(app).getByRole("button", { name: "İmzala", exact: true }).click();
    await expect.poll(async () => (await app.commands()).includes("sign_pdf")).toBe(true);
    await app.settle("sign_pdf", {
      ok: true,
      v: { status: "revocation_unavailable_confirm_required", message_tr: "", code: "UNVERIFIABLE", recent_override_count: 3 },
    });
    const question = pinDialog(app).locator(".token-panel__notice--final");
    await question.waitFor();
    await app.screenshot(`pin-dialog-revocation-${viewport.width}x${viewport.height}`);

    const dialogButton = (name: string) => pinDialog(app).getByRole("button", { name, exact: true });
    for (const part of [pinDialog(app).getByRole("heading"), pinDialog(app).getByLabel("PIN"), dialogButton("Vazgeç"), dialogButton("İptal durumunu doğrulamadan imzala")]) {
      expect(await part.evaluate(uncovered)).toBe(true);
    }
    const asked = (await question.boundingBox())!;
    const field = (await pinDialog(app).getByLabel("PIN").boundingBox())!;
    // The question stands above the PIN field, in a box of its own height.
    expect(asked.y + asked.height).toBeLessThanOrEqual(field.y);
    expect(await question.evaluate((el) => getComputedStyle(el).overflowY)).toBe("auto");
    expect(app.consoleErrors).toEqual([]);
  });
});

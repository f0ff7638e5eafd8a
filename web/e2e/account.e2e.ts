import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { openApp, startHarness, type AppPage, type Harness } from "../test-support/browser";
import { certEnding, inDays, kActivity, kInvites, kMembers, kRestoredSession, kTwoOrgs } from "../test-support/accountRules";
import type { MockRule } from "../test-support/mockBackend";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(() => harness.close());

const menuBar = (app: AppPage) => app.page.getByRole("menubar", { name: "Uygulama menüsü" });
const statusLine = (app: AppPage) => app.page.locator(".statusbar");
const card = (app: AppPage, name: string) => app.page.getByRole("region", { name });

async function openProfile(app: AppPage) {
  await menuBar(app).getByRole("button", { name: "Ayşe Yılmaz" }).click();
  await app.page.getByRole("menuitem", { name: "Profil" }).click();
}
async function openOrganisation(app: AppPage) {
  await statusLine(app).getByRole("button", { name: "Ayşe Yılmaz" }).click();
  await app.page.getByRole("menuitem", { name: "Organizasyon" }).click();
}

describe("profile button", () => {
  test("signed out it offers the sign-in; signed in its menu opens down and up with four items", async () => {
    const app = await openApp(harness, []);
    await statusLine(app).getByRole("button", { name: "Giriş Yap" }).click();
    await app.page.getByRole("dialog", { name: "Giriş Yap" }).waitFor();

    const signedIn = await openApp(harness, [kRestoredSession]);
    for (const [where, down] of [[menuBar(signedIn), true], [statusLine(signedIn), false]] as const) {
      const toggle = where.getByRole("button", { name: "Ayşe Yılmaz" });
      await toggle.click();
      expect(await toggle.getAttribute("aria-expanded")).toBe("true");
      const menu = signedIn.page.getByRole("menu", { name: "Hesap" });
      expect(await menu.getByRole("menuitem").allTextContents()).toEqual(["Ayarlar", "Profil", "Organizasyon", "Çıkış"]);
      expect(await menu.evaluate((m) => m.classList.contains("profile-menu--down"))).toBe(down);
      await signedIn.screenshot(down ? "profile-menu-down" : "profile-menu-up");
      await toggle.click();
      expect(await menu.count()).toBe(0);
    }
  });
});

describe("profile view", () => {
  test("the account, the certificate with its chip, the activity rows", async () => {
    const app = await openApp(harness, [kRestoredSession, kActivity, ...certEnding(inDays(60))]);
    await openProfile(app);
    await card(app, "Hesap").getByText("ayse@ornek.com.tr").waitFor();
    await card(app, "Takılı E-İmza").getByText("60 gün kaldı").waitFor();
    const rows = card(app, "Son İşlemler (bu cihaz)").getByRole("listitem");
    await rows.first().waitFor();
    const texts = await rows.allTextContents();
    expect(texts[0]).toMatch(/^sözleşme-ağustos\.pdf\d\d\.03\.2026 \d\d:07$/);
    expect(texts[1]).toMatch(/^\(belge\).* · başarısız$/);
    expect(texts[2]).toMatch(/^teklif\.pdf.* · PIN hatalı$/);
    expect((await app.calls()).filter((c) => c.cmd === "profile_recent_activity").map((c) => c.args)).toEqual([{ limit: 10 }]);
    await app.screenshot("profile-view");
    await app.page.getByRole("button", { name: "Hesabımı https://hesap.kalvex.com.tr'da aç" }).click();
    expect((await app.calls()).at(-1)).toEqual({ cmd: "open_external", args: { url: "https://hesap.kalvex.com.tr" } });
  });

  test.each([
    [inDays(61), null],
    [inDays(-1), "Süresi dolmuş"],
    ["bilinmiyor", null],
  ])("a certificate valid to %s shows chip %s", async (validTo, chip) => {
    const app = await openApp(harness, [kRestoredSession, kActivity, ...certEnding(validTo)]);
    await openProfile(app);
    const certificate = card(app, "Takılı E-İmza");
    await certificate.getByText("AYŞE YILMAZ").waitFor();
    const chips = await certificate.locator(".profile-chip").allTextContents();
    expect(chips).toEqual(chip === null ? [] : [chip]);
    if (validTo === "bilinmiyor") await certificate.getByText("Geçerlilik: bilinmiyor").waitFor();
  });

  test("signed out it asks to sign in, and an answer arriving after sign-out is dropped", async () => {
    const app = await openApp(harness, [
      kRestoredSession,
      { cmd: "profile_recent_activity", answer: { pending: true } },
      { cmd: "auth_logout", answer: { ok: true, v: null } },
    ]);
    await openProfile(app);
    await card(app, "Son İşlemler (bu cihaz)").getByText("Yükleniyor…").waitFor();
    await menuBar(app).getByRole("button", { name: "Ayşe Yılmaz" }).click();
    await app.page.getByRole("menuitem", { name: "Çıkış" }).click();
    await app.page.getByText("Profilinizi görmek için giriş yapın.").waitFor();
    await app.settle("profile_recent_activity", kActivity.answer);
    await app.page.getByText("Profilinizi görmek için giriş yapın.").waitFor();
    expect(await app.page.getByText("teklif.pdf").count()).toBe(0);
  });
});

describe("organisation view", () => {
  test("two organisations with the picker, members, invitations sent and revoked", async () => {
    const app = await openApp(harness, [
      kRestoredSession,
      kTwoOrgs,
      kMembers,
      kInvites,
      { cmd: "org_invite_create", answer: { ok: true, v: { id: "i-2" } } },
      { cmd: "org_invite_revoke", answer: { ok: true, v: null } },
    ]);
    await openOrganisation(app);
    const picker = app.page.getByRole("combobox", { name: "Organizasyon seçin" });
    await picker.waitFor();
    expect(await picker.inputValue()).toBe("org-1");
    await card(app, "Organizasyon").getByText("Rolünüz: Sahip · 3 üye").waitFor();
    const members = await card(app, "Üyeler").getByRole("listitem").allTextContents();
    expect(members).toEqual(["Ayşe Yılmazayse@ornek.com.tr · Sahip", "sinan@ornek.com.trsinan@ornek.com.tr · DENETÇİ", "— · Üye"]);
    const invite = card(app, "Davet Gönder");
    await invite.getByText("ozge@ornek.com.tr · Üye").waitFor();
    await app.screenshot("organisation-view");

    const send = invite.getByRole("button", { name: "Davet Gönder" });
    expect(await send.isDisabled()).toBe(true);
    await invite.getByLabel("E-posta").fill("  yeni@ornek.com.tr ");
    expect(await send.isDisabled()).toBe(true);
    await invite.getByRole("checkbox").check();
    const before = (await app.commands()).filter((c) => c === "org_invites").length;
    await send.click();
    await invite.getByText("Davet gönderildi.").waitFor();
    const calls = await app.calls();
    expect(calls.find((c) => c.cmd === "org_invite_create")?.args).toEqual({ orgId: "org-1", email: "yeni@ornek.com.tr", acknowledged: true });
    await expect.poll(async () => (await app.commands()).filter((c) => c === "org_invites").length).toBe(before + 1);

    await invite.getByRole("button", { name: "İptal" }).click();
    await expect.poll(async () => (await app.calls()).find((c) => c.cmd === "org_invite_revoke")?.args).toEqual({ orgId: "org-1", inviteId: "i-1" });

    await picker.selectOption("org-2");
    await card(app, "Organizasyon").getByText("Rolünüz: Yönetici", { exact: true }).waitFor();
  });

  test.each<[string, MockRule[]]>([
    ["a member", [{ cmd: "org_list", answer: { ok: true, v: [{ id: "org-1", name: "Kaya Hukuk Bürosu", role: "MEMBER", member_count: 3 }] } }, kMembers]],
    ["a failed member list", [{ cmd: "org_list", answer: { ok: true, v: [{ id: "org-1", name: null, role: "MEMBER", member_count: null }] } }, { cmd: "org_members", answer: { ok: false, v: { message_tr: "Organizasyon bulunamadı veya erişiminiz yok.", code: "ORG_NOT_FOUND" } } }]],
  ])("one organisation as %s: no picker, no invitations", async (name, rules) => {
    const app = await openApp(harness, [kRestoredSession, ...rules]);
    await openOrganisation(app);
    await card(app, "Üyeler").waitFor();
    if (name === "a failed member list") {
      await card(app, "Organizasyon").getByRole("alert").filter({ hasText: "Organizasyon bulunamadı veya erişiminiz yok." }).waitFor();
      await card(app, "Üyeler").getByText("Üye listesi yüklenemedi veya boş.").waitFor();
    } else {
      await card(app, "Üyeler").getByRole("listitem").first().waitFor();
    }
    expect(await app.page.getByRole("combobox", { name: "Organizasyon seçin" }).count()).toBe(0);
    expect(await card(app, "Davet Gönder").count()).toBe(0);
    expect(await app.commands()).not.toContain("org_invites");
  });

  test("no organisation, and a failed list with its retry", async () => {
    const app = await openApp(harness, [kRestoredSession, { cmd: "org_list", answer: { ok: true, v: [] } }]);
    await openOrganisation(app);
    await app.page.getByText("Henüz bir organizasyona üye değilsiniz.").waitFor();
    await app.page.getByText("(https://panel.kalvex.com.tr)", { exact: false }).waitFor();
    await app.screenshot("organisation-none");

    const failed = await openApp(harness, [kRestoredSession, { cmd: "org_list", answer: { ok: false, v: "x" } }]);
    await openOrganisation(failed);
    await failed.page.getByRole("alert").filter({ hasText: "İşlem tamamlanamadı. Lütfen tekrar deneyin." }).waitFor();
    await failed.addRules([kTwoOrgs, kMembers, kInvites]);
    await failed.page.getByRole("button", { name: "Tekrar dene" }).click();
    await failed.page.getByRole("combobox", { name: "Organizasyon seçin" }).waitFor();
  });
});

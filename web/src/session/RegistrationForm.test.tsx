import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { recordCalls, Rejection, type SentCall } from "../../test-support/wire";
import { RegistrationForm } from "./RegistrationForm";

const kSignedIn = { logged_in: true, email: "ayse@ornek.com.tr", display_name: "Ayşe Yılmaz", is_admin: false, restore_hint: "none" };
const challenge = (token: string, masked: string) => ({
  challenge_token: token,
  masked_phone: masked,
  methods: ["phone_otp"],
  passkey_only: false,
  expires_at: null,
});

type Answers = Record<string, unknown | ((call: SentCall) => unknown)>;
function backend(answers: Answers): SentCall[] {
  return recordCalls((call) => {
    const answer = answers[call.cmd];
    return typeof answer === "function" ? answer(call) : (answer ?? null);
  });
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
});
const change = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

function show() {
  const success = vi.fn();
  const cancel = vi.fn();
  render(<RegistrationForm success={success} cancel={cancel} />);
  return { success, cancel };
}

function fillForm({ terms = true } = {}) {
  change("Ad", " Ayşe ");
  change("Soyad", " Yılmaz ");
  change("E-posta", " ayse@ornek.com.tr ");
  change("Telefon numarası (+90)", "0555 123 45 67");
  change("Şifre", "Parola1234 ");
  if (terms) fireEvent.click(screen.getByRole("checkbox", { name: /okudum ve kabul ediyorum/ }));
}

async function register() {
  click("Kayıt Ol");
  await settle();
}

afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("RegistrationForm", () => {
  const phoneStep = async () => {
    await register();
    click("Telefon numarası yanlış mı? Düzelt");
    change("Telefon numarası (+90)", "555 123 45 68");
  };
  const pendingStep = async () => {
    await register();
    change("Doğrulama kodu", "123456");
    click("Doğrula");
    await settle();
  };
  const press = (name: string) => async () => {
    click(name);
    await settle();
  };
  // The flow's three stages, each reached through the ones before it: one
  // long test walking them all ran past the time limit on a loaded machine.
  const kFirstCode = challenge("r-1", "+90 5** *** ** 67");
  test("the form sends the trimmed fields and both choices, then asks for the code", async () => {
    const sent = backend({ auth_register: { kind: "otp_required", ...kFirstCode } });
    show();
    expect(document.activeElement).toBe(screen.getByLabelText("Ad"));
    fillForm();
    expect(screen.getByLabelText("Telefon numarası (+90)")).toHaveProperty("value", "555 123 45 67");
    fireEvent.click(screen.getByRole("checkbox", { name: /Kampanya/ }));
    await register();
    expect(sent.find((c) => c.cmd === "auth_register")?.args).toEqual({
      email: "ayse@ornek.com.tr",
      password: "Parola1234 ",
      firstName: "Ayşe",
      lastName: "Yılmaz",
      phone: "+905551234567",
      marketingConsent: true,
      rememberMe: true,
    });
    expect(screen.getByText("Doğrulama kodu +90 5** *** ** 67 numarasına gönderildi.")).toBeTruthy();
  });

  test("a corrected number gets its own code, and the code is checked against it", async () => {
    const sent = backend({
      auth_register: { kind: "otp_required", ...kFirstCode },
      auth_change_register_phone: challenge("r-2", "+49 1** *** *** 89"),
      auth_verify_setup_otp: { kind: "complete_pending", message: "Sunucu meşgul." },
    });
    show();
    fillForm();
    await register();
    click("Telefon numarası yanlış mı? Düzelt");
    expect(screen.getByRole("form", { name: "Telefon numarasını düzelt" })).toBeTruthy();
    const sendCode = screen.getByRole("button", { name: "Kodu gönder" });
    fireEvent.change(screen.getByLabelText("Ülke kodu"), { target: { value: "DE" } });
    change("Telefon numarası (+49)", "0151 2345");
    expect(sendCode).toHaveProperty("disabled", false);
    change("Telefon numarası (+49)", "0151 2345 6789");
    expect(screen.getByLabelText("Telefon numarası (+49)")).toHaveProperty("value", "151 234 567 89");
    click("Kodu gönder");
    await settle();
    expect(sent.find((c) => c.cmd === "auth_change_register_phone")?.args).toEqual({ challengeToken: "r-1", phone: "+4915123456789" });
    expect(screen.getByText("Doğrulama kodu +49 1** *** *** 89 numarasına gönderildi.")).toBeTruthy();

    change("Doğrulama kodu", "123456");
    click("Doğrula");
    await settle();
    expect(sent.find((c) => c.cmd === "auth_verify_setup_otp")?.args).toEqual({ challengeToken: "r-2", code: "123456" });
  });

  test("a pending set-up is retried without a new code until it signs in", async () => {
    const setupAnswers = [{ kind: "complete_pending", message: "Sunucu meşgul." }, { kind: "complete_pending", message: "Yine meşgul." }, { kind: "authenticated", ...kSignedIn }];
    const sent = backend({
      auth_register: { kind: "otp_required", ...kFirstCode },
      auth_verify_setup_otp: () => setupAnswers.shift(),
      auth_complete_setup: () => setupAnswers.shift(),
    });
    const { success } = show();
    fillForm();
    await pendingStep();
    const pending = "Telefon numaranız doğrulandı, ancak hesap kurulumu tamamlanamadı: {} Tekrar deneyin, kodu yeniden girmeniz gerekmez.";
    expect(screen.getByText(pending.replace("{}", "Sunucu meşgul."))).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Tekrar dene" }));
    click("Tekrar dene");
    await settle();
    expect(screen.getByText(pending.replace("{}", "Yine meşgul."))).toBeTruthy();
    expect(success).not.toHaveBeenCalled();
    click("Tekrar dene");
    await settle();
    expect(success).toHaveBeenCalledWith(kSignedIn);
    expect(sent.filter((c) => c.cmd === "auth_complete_setup")).toHaveLength(2);
  });

  test("the new number must be valid before it is sent; Vazgeç goes back to a fresh code step", async () => {
    backend({ auth_register: { kind: "otp_required", ...challenge("r-1", "+90 5** *** ** 67") } });
    show();
    fillForm();
    await register();
    click("Telefon numarası yanlış mı? Düzelt");
    change("Telefon numarası (+90)", "555 123 45 6");
    expect(screen.getByRole("button", { name: "Kodu gönder" })).toHaveProperty("disabled", true);
    click("Vazgeç");
    expect(screen.getByLabelText("Doğrulama kodu")).toHaveProperty("value", "");
  });

  // Each row: the failing command, its fallback, how to get there, and the press that calls it.
  test.each([
    ["auth_register", "Kayıt tamamlanamadı.", async () => undefined, () => register()],
    ["auth_change_register_phone", "Telefon numarası güncellenemedi.", phoneStep, press("Kodu gönder")],
    ["auth_complete_setup", "Kurulum tamamlanamadı.", pendingStep, press("Tekrar dene")],
  ])("%s: a text rejection is shown as it is, another one as %j", async (failing, fallback, reach, attempt) => {
    let rejection: unknown = "Hizmet yanıt vermedi.";
    backend({
      auth_register: { kind: "otp_required", ...challenge("r-1", "+90 5** *** ** 67") },
      auth_change_register_phone: challenge("r-2", "+90 5** *** ** 68"),
      auth_verify_setup_otp: { kind: "complete_pending", message: "Meşgul." },
      [failing]: () => new Rejection(rejection),
    });
    show();
    fillForm();
    await reach();
    await attempt();
    expect(screen.getByRole("alert").textContent).toBe("Hizmet yanıt vermedi.");
    rejection = { code: 500 };
    await attempt();
    expect(screen.getByRole("alert").textContent).toBe(fallback);
  });

  test("a failed check or an unticked terms box sends nothing and keeps what was typed", async () => {
    const sent = backend({});
    show();
    fillForm({ terms: false });
    change("E-posta", "ayse@ornek");
    await register();
    expect(screen.getByRole("alert").textContent).toBe("Geçerli bir e-posta adresi girin.");
    change("E-posta", "ayse@ornek.com.tr");
    expect(screen.getByRole("alert").textContent).toBe("Geçerli bir e-posta adresi girin.");
    await register();
    expect(screen.getByRole("alert").textContent).toBe(
      "Devam etmek için Kullanım Koşulları, Gizlilik Politikası ve Çerez Politikası'nı kabul etmelisiniz.",
    );
    expect(sent).toEqual([]);
    expect(screen.getByLabelText("Şifre")).toHaveProperty("value", "Parola1234 ");
  });

  test("a legal link opens its page and leaves the terms box as it was", () => {
    const sent = backend({});
    show();
    const link = screen.getByRole("button", { name: "Gizlilik Politikası" });
    expect(link.getAttribute("title")).toBe("https://kalvex.com.tr/gizlilik-politikasi (tarayıcıda açılır)");
    fireEvent.click(link);
    expect(sent.map((c) => c.args)).toEqual([{ url: "https://kalvex.com.tr/gizlilik-politikasi" }]);
    expect(screen.getByRole("checkbox", { name: /okudum ve kabul ediyorum/ })).toHaveProperty("checked", false);
  });
});

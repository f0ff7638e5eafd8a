import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls, Rejection, type SentCall } from "../../test-support/wire";
import { initialNavState, nav, navigationStore } from "../nav/navigation";
import { LoginDialog } from "./LoginDialog";
import { loggedOutSession, sessionStore, toSession } from "./session";

const kSignedIn = { logged_in: true, email: "ayse@ornek.com.tr", display_name: "Ayşe", is_admin: false, restore_hint: "none" };
const kChallenge = { kind: "mfa_required", challenge_token: "t-1", masked_phone: "+90 5** *** ** 12", methods: ["phone_otp"], passkey_only: false, expires_at: null };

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

async function openDialog() {
  nav.openDialog("login");
  render(<LoginDialog />);
  await settle();
}

async function signIn(email = " ayse@ornek.com.tr ", password = "Gizli 1") {
  fireEvent.change(screen.getByLabelText("E-posta"), { target: { value: email } });
  fireEvent.change(screen.getByLabelText("Şifre"), { target: { value: password } });
  fireEvent.click(screen.getByRole("button", { name: "Giriş Yap" }));
  await settle();
}

// The dialog's accessible name, which is its visible heading.
const title = () => document.getElementById(screen.getByRole("dialog").getAttribute("aria-labelledby")!)?.textContent;
const dialogKind = () => navigationStore.get().dialog.kind;

beforeEach(() => {
  navigationStore.set(initialNavState());
  sessionStore.set(loggedOutSession);
});
afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("LoginDialog", () => {
  test("a sign-in sends the trimmed e-mail and both choices, sets the session and closes", async () => {
    const sent = backend({ auth_login: { kind: "authenticated", ...kSignedIn, extra: 1 } });
    await openDialog();
    expect(document.activeElement).toBe(screen.getByLabelText("E-posta"));
    expect(screen.getByRole("button", { name: "Giriş Yap" })).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByLabelText(/Bu bilgisayarı hatırla/));
    await signIn();
    expect(sent.find((c) => c.cmd === "auth_login")?.args).toEqual({
      email: "ayse@ornek.com.tr",
      password: "Gizli 1",
      rememberMe: true,
      rememberDevice: true,
    });
    expect(sessionStore.get()).toEqual(kSignedIn);
    expect(dialogKind()).toBe("none");
  });

  test.each([
    ["a text rejection", new Rejection("E-posta veya şifre hatalı."), "E-posta veya şifre hatalı."],
    ["another rejection", new Rejection({ code: 7 }), "Giriş yapılamadı."],
  ])("%s shows its line and keeps what was typed", async (_name, answer, shown) => {
    backend({ auth_login: answer });
    await openDialog();
    await signIn("ayse@ornek.com.tr", "Gizli 1");
    expect(screen.getByRole("alert").textContent).toBe(shown);
    expect(screen.getByLabelText("E-posta")).toHaveProperty("value", "ayse@ornek.com.tr");
    expect(screen.getByLabelText("Şifre")).toHaveProperty("value", "Gizli 1");
    expect(dialogKind()).toBe("login");
  });

  test("two-factor: a rejected code is shown, a good one signs in; Escape goes back to the form, then closes", async () => {
    let good = false;
    const sent = backend({
      auth_login: kChallenge,
      auth_verify_mfa: () => (good ? kSignedIn : new Rejection("Kod hatalı.")),
    });
    await openDialog();
    await signIn();
    expect(title()).toBe("Doğrulama");
    expect(screen.getByText("Doğrulama kodu +90 5** *** ** 12 numarasına gönderildi.")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(title()).toBe("Giriş Yap");
    expect(screen.getByLabelText("Şifre")).toHaveProperty("value", "Gizli 1");

    await signIn();
    fireEvent.change(screen.getByLabelText("Doğrulama kodu"), { target: { value: "12 34a56" } });
    fireEvent.click(screen.getByRole("button", { name: "Doğrula" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Kod hatalı.");
    good = true;
    fireEvent.click(screen.getByRole("button", { name: "Doğrula" }));
    await settle();
    expect(sent.filter((c) => c.cmd === "auth_verify_mfa").map((c) => c.args)).toEqual([
      { challengeToken: "t-1", method: "phone_otp", code: "123456" },
      { challengeToken: "t-1", method: "phone_otp", code: "123456" },
    ]);
    expect(sessionStore.get()).toEqual(kSignedIn);
    expect(dialogKind()).toBe("none");
  });

  test("set-up required: the notice opens the account pages and stays", async () => {
    const sent = backend({ auth_login: { kind: "setup_required" } });
    await openDialog();
    await signIn();
    expect(title()).toBe("Kurulum gerekli");
    const complete = screen.getByRole("button", { name: "Tarayıcıda tamamla" });
    expect(document.activeElement).toBe(complete);
    fireEvent.click(complete);
    expect(sent.at(-1)).toMatchObject({ cmd: "open_external", args: { url: "https://hesap.kalvex.com.tr" } });
    expect(title()).toBe("Kurulum gerekli");
  });

  test.each([
    ["form", null, "none"],
    ["two-factor step", kChallenge, "login"],
    ["set-up notice", { kind: "setup_required" }, "login"],
    ["registration", "register", "login"],
  ])("a backdrop click in the %s leaves the dialog as %s", async (_mode, outcome, after) => {
    backend({ auth_login: outcome });
    await openDialog();
    if (outcome === "register") fireEvent.click(screen.getByRole("button", { name: "Kayıt Ol" }));
    else if (outcome) await signIn();
    fireEvent.pointerDown(document.querySelector(".dialog__backdrop")!);
    expect(dialogKind()).toBe(after);
  });

  test("Kayıt Ol clears the error and opens the registration; Escape leaves it and drops what was typed there", async () => {
    backend({ auth_login: new Rejection("E-posta veya şifre hatalı.") });
    await openDialog();
    await signIn();
    fireEvent.click(screen.getByRole("button", { name: "Kayıt Ol" }));
    expect(title()).toBe("Kayıt Ol");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.activeElement).toBe(screen.getByLabelText("Ad"));
    fireEvent.change(screen.getByLabelText("Ad"), { target: { value: "Ayşe" } });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(title()).toBe("Giriş Yap");
    expect(screen.getByLabelText("E-posta")).toHaveProperty("value", "ayse@ornek.com.tr");
    fireEvent.click(screen.getByRole("button", { name: "Kayıt Ol" }));
    expect(screen.getByLabelText("Ad")).toHaveProperty("value", "");
    fireEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
    expect(title()).toBe("Giriş Yap");
  });

  test("a registration that signs in at once sets the session and closes", async () => {
    backend({ auth_register: { kind: "authenticated", ...kSignedIn } });
    await openDialog();
    fireEvent.click(screen.getByRole("button", { name: "Kayıt Ol" }));
    fireEvent.change(screen.getByLabelText("Ad"), { target: { value: "Ayşe" } });
    fireEvent.change(screen.getByLabelText("Soyad"), { target: { value: "Yılmaz" } });
    fireEvent.change(screen.getByLabelText("E-posta"), { target: { value: "ayse@ornek.com.tr" } });
    fireEvent.change(screen.getByLabelText("Telefon numarası (+90)"), { target: { value: "5551234567" } });
    fireEvent.change(screen.getByLabelText("Şifre"), { target: { value: "Parola1234" } });
    fireEvent.click(screen.getByRole("checkbox", { name: /okudum ve kabul ediyorum/ }));
    fireEvent.click(screen.getByRole("button", { name: "Kayıt Ol" }));
    await settle();
    expect(sessionStore.get()).toEqual(kSignedIn);
    expect(dialogKind()).toBe("none");
  });

  test("saved accounts: labels, a failed renewal refreshes the list, forgetting replaces it", async () => {
    let listed = [
      { id: "a", email: "ayse@ornek.com.tr", display_name: "Ayşe Yılmaz" },
      { id: "b", email: "ofis@ornek.com.tr", display_name: "" },
    ];
    backend({
      saved_accounts: () => listed,
      restore_session: () => new Rejection("Süresi doldu"),
      forget_account: () => [],
    });
    await openDialog();
    expect(screen.getByRole("heading", { name: "Kayıtlı hesaplar" })).toBeTruthy();
    expect(screen.getAllByText("ofis@ornek.com.tr")).toHaveLength(1);
    const continueB = screen.getByRole("button", { name: "ofis@ornek.com.tr hesabıyla devam et" });
    listed = [listed[0]!];
    fireEvent.click(continueB);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Kaydedilmiş oturum açılamadı. Lütfen şifrenizle giriş yapın.");
    expect(screen.queryByRole("button", { name: "ofis@ornek.com.tr hesabıyla devam et" })).toBeNull();
    expect(dialogKind()).toBe("login");

    fireEvent.click(screen.getByRole("button", { name: "Ayşe Yılmaz hesabını unut" }));
    await settle();
    expect(screen.queryByRole("heading", { name: "Kayıtlı hesaplar" })).toBeNull();
  });

  test.each([
    ["expired", true, false],
    ["expired", false, true],
    ["network", true, true],
  ] as const)("restore hint %s, trusted %s: the remember-this-computer box shown %s", async (hint, trusted, shown) => {
    sessionStore.set(toSession({ restore_hint: hint }));
    backend({ security_device_status: { trusted } });
    await openDialog();
    expect(screen.queryByLabelText(/Bu bilgisayarı hatırla/) !== null).toBe(shown);
  });
});

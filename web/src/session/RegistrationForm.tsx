// A new account: the form, the SMS code, a correction of the number and a
// retry of the account set-up when the service could not finish it at once.
import { useState, type FormEvent } from "react";
import { callCommand } from "../ipc/bridge";
import { AuthErrorLine } from "./AuthErrorLine";
import { kLegalPages, LegalLink } from "./LegalLink";
import { isValidPhone, toE164 } from "./phone";
import { PhoneInput } from "./PhoneInput";
import { passwordRuleText, validateRegistration } from "./registration";
import { RememberMeBox } from "./RememberMeBox";
import { rejectionText, toChallenge, toSession, type Challenge, type SessionState } from "./session";
import { TwoFactorForm } from "./TwoFactorForm";

interface Props {
  success(session: SessionState): void;
  cancel(): void;
}

type Mode = "form" | "otp" | "phone" | "pending";

interface SetupOutcome {
  kind?: unknown;
  message?: unknown;
}

const phoneToSend = (text: string, country: string) => toE164(text, country) ?? text.trim();

export function RegistrationForm({ success, cancel }: Props) {
  const [firstName, setFirstName] = useState("");
  const [lastName, setLastName] = useState("");
  const [email, setEmail] = useState("");
  const [phone, setPhone] = useState("");
  const [country, setCountry] = useState("TR");
  const [password, setPassword] = useState("");
  const [mode, setMode] = useState<Mode>("form");
  const [challenge, setChallenge] = useState<Challenge | null>(null);
  const [pendingMessage, setPendingMessage] = useState("");
  const [newPhone, setNewPhone] = useState("");
  const [newCountry, setNewCountry] = useState("TR");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [termsAccepted, setTermsAccepted] = useState(false);
  const [marketingConsent, setMarketingConsent] = useState(false);
  const [rememberMe, setRememberMe] = useState(true);

  // A set-up answer either signs in or says why the account is not ready yet.
  const takeSetupOutcome = (outcome: SetupOutcome | null) => {
    if (outcome?.kind === "authenticated") {
      success(toSession(outcome));
    } else {
      setPendingMessage(typeof outcome?.message === "string" ? outcome.message : "");
      setMode("pending");
    }
  };

  // Runs one command with the busy flag and the error line; ignored while busy.
  const run = async (call: () => Promise<void>, fallback: string) => {
    if (busy) return;
    setError(null);
    setBusy(true);
    try {
      await call();
    } catch (err) {
      setError(rejectionText(err, fallback));
    }
    setBusy(false);
  };

  const onRegister = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const invalid = validateRegistration({ firstName, lastName, email, phone, country, password });
    if (invalid || !termsAccepted) {
      setError(
        invalid ?? "Devam etmek için Kullanım Koşulları, Gizlilik Politikası ve Çerez Politikası'nı kabul etmelisiniz.",
      );
      return;
    }
    void run(async () => {
      const outcome = await callCommand<{ kind?: unknown }>("auth_register", {
        email: email.trim(),
        password,
        firstName: firstName.trim(),
        lastName: lastName.trim(),
        phone: phoneToSend(phone, country),
        marketingConsent,
        rememberMe,
      });
      if (outcome?.kind === "otp_required") {
        setChallenge(toChallenge(outcome));
        setMode("otp");
      } else {
        success(toSession(outcome));
      }
    }, "Kayıt tamamlanamadı.");
  };

  // The TwoFactorForm shows a rejection itself.
  const verifyCode = async (_method: string, code: string) => {
    takeSetupOutcome(
      await callCommand<SetupOutcome>("auth_verify_setup_otp", { challengeToken: challenge?.challenge_token ?? "", code }),
    );
  };

  const onCompleteSetup = () =>
    run(async () => takeSetupOutcome(await callCommand<SetupOutcome>("auth_complete_setup")), "Kurulum tamamlanamadı.");

  const onChangePhone = (e: FormEvent) => {
    e.preventDefault();
    if (!challenge) return;
    void run(async () => {
      const next = await callCommand("auth_change_register_phone", {
        challengeToken: challenge.challenge_token,
        phone: phoneToSend(newPhone, newCountry),
      });
      setChallenge(toChallenge(next));
      setNewPhone("");
      setMode("otp");
    }, "Telefon numarası güncellenemedi.");
  };

  if (mode === "pending") {
    return (
      <div className="auth-form">
        <p className="auth__resume">
          {`Telefon numaranız doğrulandı, ancak hesap kurulumu tamamlanamadı: ${pendingMessage} Tekrar deneyin, kodu yeniden girmeniz gerekmez.`}
        </p>
        <AuthErrorLine error={error} />
        <div className="dialog__actions">
          <button type="button" className="dialog__btn dialog__btn--ghost button" onClick={cancel}>
            Vazgeç
          </button>
          <button
            type="button"
            className="dialog__btn button button--primary"
            autoFocus
            disabled={busy}
            onClick={() => void onCompleteSetup()}
          >
            {busy ? "Tamamlanıyor…" : "Tekrar dene"}
          </button>
        </div>
      </div>
    );
  }

  if (mode === "phone" && challenge) {
    return (
      <form className="auth-form" aria-label="Telefon numarasını düzelt" onSubmit={onChangePhone}>
        <p className="auth__hint">Doğrulama kodunun gönderileceği yeni numarayı girin.</p>
        <div className="auth__field">
          <span>Telefon</span>
          <PhoneInput
            country={newCountry}
            onCountryChange={setNewCountry}
            value={newPhone}
            onChange={setNewPhone}
            autoFocus
            disabled={busy}
          />
        </div>
        <AuthErrorLine error={error} />
        <div className="dialog__actions">
          <button
            type="button"
            className="dialog__btn dialog__btn--ghost button"
            onClick={() => {
              setError(null);
              setMode("otp");
            }}
          >
            Vazgeç
          </button>
          <button
            type="submit"
            className="dialog__btn button button--primary"
            disabled={busy || !isValidPhone(newPhone, newCountry)}
          >
            {busy ? "Gönderiliyor…" : "Kodu gönder"}
          </button>
        </div>
      </form>
    );
  }

  if (mode === "otp" && challenge) {
    return (
      <div className="auth-form">
        <button
          type="button"
          className="dialog__btn dialog__btn--ghost button auth__wide"
          disabled={busy}
          onClick={() => {
            setError(null);
            setMode("phone");
          }}
        >
          Telefon numarası yanlış mı? Düzelt
        </button>
        <TwoFactorForm challenge={challenge} verify={verifyCode} cancel={cancel} />
      </div>
    );
  }

  return (
    <form className="auth-form" aria-label="Kayıt formu" onSubmit={onRegister}>
      <label className="auth__field">
        <span>Ad</span>
        <input autoComplete="given-name" value={firstName} autoFocus onChange={(e) => setFirstName(e.target.value)} />
      </label>
      <label className="auth__field">
        <span>Soyad</span>
        <input autoComplete="family-name" value={lastName} onChange={(e) => setLastName(e.target.value)} />
      </label>
      <label className="auth__field">
        <span>E-posta</span>
        <input type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
      </label>
      <div className="auth__field">
        <span>Telefon</span>
        <PhoneInput country={country} onCountryChange={setCountry} value={phone} onChange={setPhone} disabled={busy} />
      </div>
      <label className="auth__field">
        <span>Şifre</span>
        <input
          type="password"
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
      </label>
      <p className="auth__hint">{`${passwordRuleText} Telefonunuza bir doğrulama kodu göndereceğiz.`}</p>
      <div className="auth__consents">
        <label className="auth__consent">
          <input
            type="checkbox"
            checked={termsAccepted}
            disabled={busy}
            onChange={(e) => setTermsAccepted(e.target.checked)}
          />
          <span>
            <LegalLink url={kLegalPages.terms}>Kullanım Koşulları</LegalLink>
            {", "}
            <LegalLink url={kLegalPages.privacy}>Gizlilik Politikası</LegalLink>
            {" ve "}
            <LegalLink url={kLegalPages.cookies}>Çerez Politikası</LegalLink>
            {"'nı okudum ve kabul ediyorum."}
          </span>
        </label>
        <label className="auth__consent">
          <input
            type="checkbox"
            checked={marketingConsent}
            disabled={busy}
            onChange={(e) => setMarketingConsent(e.target.checked)}
          />
          <span>Kampanya, yenilik ve özel tekliflerden e-posta ile haberdar olmak istiyorum.</span>
        </label>
      </div>
      <RememberMeBox checked={rememberMe} disabled={busy} onChange={setRememberMe} />
      <AuthErrorLine error={error} />
      <div className="dialog__actions">
        <button type="button" className="dialog__btn dialog__btn--ghost button" onClick={cancel}>
          Vazgeç
        </button>
        <button type="submit" className="dialog__btn button button--primary" disabled={busy}>
          {busy ? "Kaydediliyor…" : "Kayıt Ol"}
        </button>
      </div>
    </form>
  );
}

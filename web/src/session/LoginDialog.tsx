// The sign-in dialog: the e-mail and password form with the saved accounts,
// the two-factor step, the registration and the notice for accounts whose
// set-up is unfinished.
import { useEffect, useState, type FormEvent } from "react";
import { DialogFrame } from "../dialogs/DialogFrame";
import { callCommand } from "../ipc/bridge";
import { ignoreFailure, openExternal } from "../ipc/commands";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { kAccountWebUrl } from "../settings";
import { AuthErrorLine } from "./AuthErrorLine";
import { RegistrationForm } from "./RegistrationForm";
import { RememberMeBox } from "./RememberMeBox";
import {
  rejectionText,
  restoreSession,
  sessionStore,
  setSession,
  toChallenge,
  toSavedAccounts,
  toSession,
  type Challenge,
  type SavedAccount,
  type SessionState,
} from "./session";
import { TwoFactorForm } from "./TwoFactorForm";

const shownName = (account: SavedAccount) => account.display_name || account.email;

const loadSavedAccounts = () => callCommand("saved_accounts").then(toSavedAccounts, () => []);

function EyeIcon({ crossed }: { crossed: boolean }) {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" />
      <circle cx="12" cy="12" r="3" />
      {crossed && <path d="M3 3l18 18" />}
    </svg>
  );
}

export function LoginDialog() {
  const session = useStore(sessionStore);
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [passwordVisible, setPasswordVisible] = useState(false);
  const [rememberMe, setRememberMe] = useState(true);
  const [rememberDevice, setRememberDevice] = useState(false);
  const [challenge, setChallenge] = useState<Challenge | null>(null);
  const [setupRequired, setSetupRequired] = useState(false);
  const [registering, setRegistering] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [accounts, setAccounts] = useState<SavedAccount[]>([]);
  const [trusted, setTrusted] = useState(false);

  useEffect(() => {
    let open = true;
    void loadSavedAccounts().then((list) => open && setAccounts(list));
    callCommand<{ trusted?: unknown }>("security_device_status").then(
      (status) => open && setTrusted(status?.trusted === true),
      () => undefined,
    );
    return () => {
      open = false;
    };
  }, []);

  const mode = setupRequired ? "setup" : challenge ? "two-factor" : registering ? "registration" : "form";
  const title = { setup: "Kurulum gerekli", "two-factor": "Doğrulama", registration: "Kayıt Ol", form: "Giriş Yap" }[mode];

  const onEscape = () => {
    if (mode === "two-factor") setChallenge(null);
    else if (mode === "registration") setRegistering(false);
    else nav.closeDialog();
  };
  const onBackdrop = () => {
    if (mode === "form") nav.closeDialog();
  };

  const signedIn = (state: SessionState) => {
    setSession(state);
    nav.closeDialog();
  };

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !email.trim() || !password) return;
    setError(null);
    setBusy(true);
    try {
      const outcome = await callCommand<{ kind?: unknown }>("auth_login", {
        email: email.trim(),
        password,
        rememberMe,
        rememberDevice,
      });
      if (outcome?.kind === "authenticated") {
        signedIn(toSession(outcome));
      } else if (outcome?.kind === "mfa_required") {
        setChallenge(toChallenge(outcome));
      } else if (outcome?.kind === "setup_required") {
        setSetupRequired(true);
      }
    } catch (err) {
      setError(rejectionText(err, "Giriş yapılamadı."));
    }
    setBusy(false);
  };

  const continueWith = async (account: SavedAccount) => {
    if (busy) return;
    setError(null);
    setBusy(true);
    const restored = await restoreSession(account.id);
    if (restored.logged_in) {
      nav.closeDialog();
    } else {
      setAccounts(await loadSavedAccounts());
      setError("Kaydedilmiş oturum açılamadı. Lütfen şifrenizle giriş yapın.");
    }
    setBusy(false);
  };

  const forget = (account: SavedAccount) =>
    callCommand("forget_account", { accountId: account.id }).then(
      (list) => setAccounts(toSavedAccounts(list)),
      () => setError("Hesap unutulamadı."),
    );

  const verify = async (method: string, code: string) => {
    const result = await callCommand("auth_verify_mfa", {
      challengeToken: challenge?.challenge_token ?? "",
      method,
      code,
    });
    signedIn(toSession(result));
  };

  return (
    <DialogFrame title={title} onDismiss={onEscape} onBackdrop={onBackdrop}>
      {mode === "setup" && (
        <div className="auth-form">
          <p className="auth__hint">
            Bu hesapta zorunlu iki adımlı doğrulama kurulumu henüz tamamlanmamış. Kuruluma tarayıcıdan devam edin,
            ardından tekrar giriş yapın.
          </p>
          <div className="dialog__actions">
            <button type="button" className="dialog__btn dialog__btn--ghost button" onClick={nav.closeDialog}>
              Kapat
            </button>
            <button
              type="button"
              className="dialog__btn button button--primary"
              autoFocus
              onClick={() => ignoreFailure(openExternal(kAccountWebUrl))}
            >
              Tarayıcıda tamamla
            </button>
          </div>
        </div>
      )}
      {mode === "two-factor" && challenge && (
        <TwoFactorForm challenge={challenge} verify={verify} cancel={() => setChallenge(null)} />
      )}
      {mode === "registration" && <RegistrationForm success={signedIn} cancel={() => setRegistering(false)} />}
      {mode === "form" && (
        <form className="auth-form" aria-label="Giriş formu" onSubmit={onSubmit}>
          <label className="auth__field">
            <span>E-posta</span>
            <input type="email" autoComplete="username" value={email} autoFocus onChange={(e) => setEmail(e.target.value)} />
          </label>
          <label className="auth__field">
            <span>Şifre</span>
            <span className="auth__password">
              <input
                type={passwordVisible ? "text" : "password"}
                autoComplete="current-password"
                aria-label="Şifre"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
              <button
                type="button"
                className="auth__password-toggle"
                tabIndex={-1}
                aria-label={passwordVisible ? "Şifreyi gizle" : "Şifreyi göster"}
                title={passwordVisible ? "Şifreyi gizle" : "Şifreyi göster"}
                aria-pressed={passwordVisible}
                onClick={() => setPasswordVisible((v) => !v)}
              >
                <EyeIcon crossed={passwordVisible} />
              </button>
            </span>
          </label>
          <AuthErrorLine error={error} />
          <RememberMeBox checked={rememberMe} disabled={busy} onChange={setRememberMe} />
          {!(session.restore_hint === "expired" && trusted) && (
            <label className="auth__remember">
              <input
                type="checkbox"
                checked={rememberDevice}
                disabled={busy}
                onChange={(e) => setRememberDevice(e.target.checked)}
              />
              <span>
                Bu bilgisayarı hatırla
                <small>
                  Bu bilgisayarda bir yıl boyunca SMS doğrulama kodu istenmez; parolanız her girişte istenmeye devam eder.
                  Bu seçenek, bu bilgisayarda hesabınıza yalnızca parolanızla girilebilmesi anlamına gelir. Yalnızca size
                  ait ve başkalarının erişmediği bir bilgisayarda işaretleyin.
                </small>
              </span>
            </label>
          )}
          {accounts.length > 0 && (
            <div className="auth__accounts">
              <h3>Kayıtlı hesaplar</h3>
              {accounts.map((account) => (
                <div key={account.id} className="auth__account">
                  <button
                    type="button"
                    disabled={busy}
                    aria-label={`${shownName(account)} hesabıyla devam et`}
                    title="Bu hesapla devam et (anahtar zincirine erişilir)"
                    onClick={() => void continueWith(account)}
                  >
                    <span className="auth__account-name">{shownName(account)}</span>
                    {account.display_name && <span className="auth__account-mail">{account.email}</span>}
                  </button>
                  <button
                    type="button"
                    className="auth__account-forget"
                    disabled={busy}
                    aria-label={`${shownName(account)} hesabını unut`}
                    title="Bu cihazda unut"
                    onClick={() => void forget(account)}
                  >
                    ✕
                  </button>
                </div>
              ))}
            </div>
          )}
          <p className="auth__hint">
            Hesabın yok mu?{" "}
            <button
              type="button"
              className="link-button"
              disabled={busy}
              onClick={() => {
                setError(null);
                setRegistering(true);
              }}
            >
              Kayıt Ol
            </button>
          </p>
          <div className="dialog__actions">
            <button type="button" className="dialog__btn dialog__btn--ghost button" onClick={nav.closeDialog}>
              Kapat
            </button>
            <button
              type="submit"
              className="dialog__btn button button--primary"
              disabled={busy || !email.trim() || !password}
            >
              {busy ? "Giriş yapılıyor…" : "Giriş Yap"}
            </button>
          </div>
        </form>
      )}
    </DialogFrame>
  );
}

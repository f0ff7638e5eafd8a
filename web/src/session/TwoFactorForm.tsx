// The one-time code step: method choice, the 6-digit code, its validity
// countdown and the SMS resend with its cooldown. The owner verifies.
import { useEffect, useState, type FormEvent } from "react";
import { callCommand } from "../ipc/bridge";
import { AuthErrorLine } from "./AuthErrorLine";
import { rejectionText, type Challenge } from "./session";

export const kCodeLength = 6;
export const kResendCooldownSeconds = 60;

export const twoFactorMethodLabels: Record<string, string> = {
  phone_otp: "Telefon (SMS)",
  totp: "Doğrulama uygulaması",
  passkey: "Passkey",
};

export interface ResendAnswer {
  masked_phone?: string | null;
  retry_after_seconds?: number | null;
}

interface Props {
  challenge: Challenge;
  verify(method: string, code: string): Promise<void>;
  cancel(): void;
  cancelLabel?: string;
  resend?(method: string): Promise<ResendAnswer>;
}

// Whole seconds from now to the expiry, never below 0; null without a valid one.
export function secondsUntil(expiry: string | null, now: number): number | null {
  if (expiry === null) return null;
  const at = Date.parse(expiry);
  if (Number.isNaN(at)) return null;
  return Math.max(0, Math.floor((at - now) / 1000));
}

export const countdownText = (seconds: number): string =>
  `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;

const resendOtp = (challenge: Challenge, method: string) =>
  callCommand<ResendAnswer>("auth_resend_otp", { challengeToken: challenge.challenge_token, method });

export function TwoFactorForm({ challenge, verify, cancel, cancelLabel = "Vazgeç", resend }: Props) {
  const [method, setMethod] = useState(challenge.methods[0] ?? "phone_otp");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [cooldown, setCooldown] = useState(0);
  const [resendMessage, setResendMessage] = useState<string | null>(null);
  const [expiry, setExpiry] = useState(challenge.expires_at);
  const [secondsLeft, setSecondsLeft] = useState(() => secondsUntil(challenge.expires_at, Date.now()));

  useEffect(() => {
    setSecondsLeft(secondsUntil(expiry, Date.now()));
    const timer = setInterval(() => {
      setCooldown((c) => Math.max(0, c - 1));
      setSecondsLeft(secondsUntil(expiry, Date.now()));
    }, 1000);
    return () => clearInterval(timer);
  }, [expiry]);

  if (challenge.passkey_only) {
    return (
      <div className="auth-form">
        <p className="auth__hint">
          Bu hesap için yalnızca passkey doğrulaması tanımlı. Bu sürümde passkey desteklenmiyor. Lütfen telefon veya
          doğrulama uygulaması ile devam edin.
        </p>
        <div className="dialog__actions">
          <button type="button" className="dialog__btn button" onClick={cancel} autoFocus>
            Kapat
          </button>
        </div>
      </div>
    );
  }

  const expired = secondsLeft === 0;

  const onResend = async () => {
    if (busy || cooldown > 0) return;
    setResendMessage(null);
    setError(null);
    try {
      const answer = await (resend ? resend(method) : resendOtp(challenge, method));
      const retry = answer?.retry_after_seconds;
      setCooldown(typeof retry === "number" ? retry : kResendCooldownSeconds);
      setCode("");
      setExpiry(null);
      setResendMessage("Yeni doğrulama kodu gönderildi.");
    } catch (e) {
      setResendMessage(rejectionText(e, "Yeni kod gönderilemedi."));
      setCooldown((c) => (c > 0 ? c : kResendCooldownSeconds));
    }
  };

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || code.length < kCodeLength || expired) return;
    setError(null);
    setBusy(true);
    try {
      await verify(method, code);
    } catch (err) {
      setError(rejectionText(err, "Doğrulama tamamlanamadı."));
    }
    setBusy(false);
  };

  return (
    <form className="auth-form" aria-label="İki adımlı doğrulama" onSubmit={onSubmit}>
      <p className="auth__hint">
        {challenge.masked_phone
          ? `Doğrulama kodu ${challenge.masked_phone} numarasına gönderildi.`
          : "Doğrulama kodunu girin."}
      </p>
      {challenge.methods.length > 1 && (
        <label className="auth__field">
          <span>Yöntem</span>
          <select
            value={method}
            disabled={busy}
            onChange={(e) => {
              setMethod(e.target.value);
              setCode("");
              setError(null);
              setResendMessage(null);
            }}
          >
            {challenge.methods.map((m) => (
              <option key={m} value={m}>
                {twoFactorMethodLabels[m] ?? m}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className="auth__field">
        <span>Doğrulama kodu</span>
        <input
          type="text"
          inputMode="numeric"
          autoComplete="one-time-code"
          maxLength={kCodeLength}
          value={code}
          autoFocus
          onChange={(e) => setCode(e.target.value.replace(/[^0-9]/g, "").slice(0, kCodeLength))}
        />
      </label>
      {secondsLeft !== null && (
        <p className="auth__hint">
          {expired ? "Kodun süresi doldu. Yeni bir kod isteyin." : `Kod geçerlilik süresi: ${countdownText(secondsLeft)}`}
        </p>
      )}
      {method === "phone_otp" && (
        <div className="auth__resend">
          <button type="button" className="dialog__btn dialog__btn--ghost button" disabled={busy || cooldown > 0} onClick={onResend}>
            {cooldown > 0 ? `Kodu tekrar gönder (${cooldown})` : "Kodu tekrar gönder"}
          </button>
          {resendMessage && <p role="status">{resendMessage}</p>}
        </div>
      )}
      <AuthErrorLine error={error} />
      <div className="dialog__actions">
        <button type="button" className="dialog__btn dialog__btn--ghost button" onClick={cancel}>
          {cancelLabel}
        </button>
        <button type="submit" className="dialog__btn button button--primary" disabled={busy || code.length < kCodeLength || expired}>
          {busy ? "Doğrulanıyor…" : "Doğrula"}
        </button>
      </div>
    </form>
  );
}

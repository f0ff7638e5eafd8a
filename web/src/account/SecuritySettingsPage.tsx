// The security settings: how long a desktop session stays signed in (a
// longer one asks for an SMS step-up, which the service decides) and whether
// this computer is remembered. The step-up token lives only in the verify
// call below; nothing of this page is stored.
import { useEffect, useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { failureText } from "../lib/failureText";
import { TwoFactorForm } from "../session/TwoFactorForm";
import { longTurkishDate } from "./accountFormat";
import {
  checked,
  deviceStatusOf,
  prefsOf,
  stepUpStartOf,
  stepUpTokenOf,
  type DeviceStatus,
  type Prefs,
} from "./securityAnswers";

export const sessionDayOptions = [
  { days: 7, label: "7 gün" },
  { days: 30, label: "30 gün" },
  { days: 90, label: "90 gün" },
  { days: 365, label: "1 yıl" },
] as const;

export const kStepUpRequiredText = "Süreyi uzatmak için doğrulama kodu gerekir.";
const kMethod = "phone_otp";

interface StepUp {
  method: string;
  masked_phone: string | null;
  target: number;
}
type Device = { kind: "loading" } | { kind: "failed" } | { kind: "loaded"; status: DeviceStatus };
type Forget = "idle" | "confirm" | "forgetting" | "done" | "failed";

function useMounted() {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

function deviceLine(status: DeviceStatus): string {
  if (!status.trusted) return "Bu bilgisayar: Hatırlanmıyor";
  if (status.expires_at === null) return "Bu bilgisayar: Hatırlanıyor";
  return `Bu bilgisayar: Hatırlanıyor · ${longTurkishDate(status.expires_at)} tarihine kadar`;
}

export function SecuritySettingsPage() {
  const mounted = useMounted();
  const [days, setDays] = useState<number | null>(null);
  const [savedDays, setSavedDays] = useState<number | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [stepUp, setStepUp] = useState<StepUp | null>(null);
  const [device, setDevice] = useState<Device>({ kind: "loading" });
  const [forget, setForget] = useState<Forget>("idle");

  const confirmed = (prefs: Prefs) => {
    setDays(prefs.desktop_session_days);
    setSavedDays(prefs.desktop_session_days);
  };

  const loadDevice = () => {
    setDevice({ kind: "loading" });
    checked(callCommand("security_device_status"), deviceStatusOf).then(
      (status) => mounted.current && setDevice({ kind: "loaded", status }),
      () => mounted.current && setDevice({ kind: "failed" }),
    );
  };

  useEffect(() => {
    checked(callCommand("security_prefs_get"), prefsOf).then(
      (prefs) => mounted.current && confirmed(prefs),
      (e) => mounted.current && setLoadError(failureText(e, "Oturum süresi ayarı alınamadı.")),
    );
    loadDevice();
    // Loaded once per showing.
  }, []);

  const startStepUp = async (target: number) => {
    try {
      const init = await checked(callCommand("security_step_up_init", { method: kMethod }), stepUpStartOf);
      if (mounted.current) setStepUp({ method: init.method, masked_phone: init.masked_phone, target });
    } catch (e) {
      if (!mounted.current) return;
      setDays(savedDays);
      setSaveError(failureText(e, "Doğrulama başlatılamadı."));
    }
  };

  const choose = async (value: number) => {
    if (saving || stepUp !== null || days === null || value === days) return;
    setSaveError(null);
    setDays(value);
    setSaving(true);
    try {
      confirmed(await checked(callCommand("security_prefs_set", { days: value }), prefsOf));
    } catch (e) {
      if (e === kStepUpRequiredText) {
        await startStepUp(value);
      } else if (mounted.current) {
        setDays(savedDays);
        setSaveError(failureText(e, "Oturum süresi güncellenemedi."));
      }
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  // A rejection goes back to the form, which shows it; the step-up stays open.
  const verify = async (method: string, code: string) => {
    if (stepUp === null) return;
    const stepUpToken = await checked(callCommand("security_step_up_verify", { method, code }), stepUpTokenOf);
    const prefs = await checked(callCommand("security_prefs_set", { days: stepUp.target, stepUpToken }), prefsOf);
    if (!mounted.current) return;
    confirmed(prefs);
    setStepUp(null);
  };

  const resend = async (method: string) => {
    const init = await checked(callCommand("security_step_up_init", { method }), stepUpStartOf);
    return { masked_phone: init.masked_phone, retry_after_seconds: null };
  };

  const cancelStepUp = () => {
    setStepUp(null);
    setDays(savedDays);
  };

  const forgetDevice = async () => {
    setForget("forgetting");
    try {
      await callCommand("security_device_forget");
      if (!mounted.current) return;
      setForget("done");
      loadDevice();
    } catch {
      if (mounted.current) setForget("failed");
    }
  };

  const radiosDisabled = saving || stepUp !== null || days === null;
  return (
    <div className="settings__body">
      {loadError !== null && (
        <p className="settings__status settings__status--err" role="alert">
          {loadError}
        </p>
      )}
      <fieldset className="settings__group" aria-describedby="security-session-hint">
        <legend className="settings__legend">Oturumu açık tut</legend>
        {sessionDayOptions.map((option) => (
          <label key={option.days} className="settings__radio">
            <input
              type="radio"
              name="security-session-days"
              value={option.days}
              checked={days === option.days}
              disabled={radiosDisabled}
              onChange={() => void choose(option.days)}
            />
            <span className="settings__radio-body">
              <span className="settings__radio-title">{option.label}</span>
            </span>
          </label>
        ))}
        <p id="security-session-hint" className="settings__hint">
          Uygulamayı bu süre içinde açtığınızda parola ve doğrulama kodu istenmez. Uygulamayı her açışınızda süre yeniden
          başlar. Süreyi uzatmak için SMS doğrulama kodu istenir, kısaltmak için istenmez. Güvenlik nedeniyle (parola
          değişikliği, oturumun iptali, şüpheli erişim) yeniden giriş istenebilir.
        </p>
      </fieldset>
      {saveError !== null && (
        <p className="settings__status settings__status--err" role="alert">
          {saveError}
        </p>
      )}
      {stepUp !== null && (
        <section className="settings__group" aria-label="Doğrulama">
          <h2 className="settings__legend">Doğrulama</h2>
          <TwoFactorForm
            challenge={{
              challenge_token: "",
              masked_phone: stepUp.masked_phone,
              methods: [stepUp.method],
              passkey_only: false,
              expires_at: null,
            }}
            verify={verify}
            resend={resend}
            cancel={cancelStepUp}
            cancelLabel="Vazgeç"
          />
        </section>
      )}
      <section className="settings__group" aria-label="Bu bilgisayar">
        <h2 className="settings__legend">Bu bilgisayar</h2>
        <DevicePart device={device} forget={forget} setForget={setForget} forgetDevice={forgetDevice} retry={loadDevice} />
      </section>
    </div>
  );
}

interface DevicePartProps {
  device: Device;
  forget: Forget;
  setForget(state: Forget): void;
  forgetDevice(): void;
  retry(): void;
}

function DevicePart({ device, forget, setForget, forgetDevice, retry }: DevicePartProps) {
  if (device.kind === "loading") return <p className="settings__note">Cihaz durumu yükleniyor…</p>;
  if (device.kind === "failed") {
    return (
      <>
        <p className="settings__status settings__status--err" role="alert">
          Cihaz durumu alınamadı.
        </p>
        <div className="settings__actions">
          <button type="button" className="settings__btn" onClick={retry}>
            Tekrar dene
          </button>
        </div>
      </>
    );
  }
  const { status } = device;
  return (
    <>
      <p className="settings__note">{deviceLine(status)}</p>
      {status.trusted && (
        <>
          <p className="settings__hint">
            Oturumunuz sona erdiğinde bu bilgisayarda yalnızca parolanız istenir, SMS doğrulama kodu istenmez. Çıkış
            yaparsanız veya parolanızı değiştirirseniz bu kayıt da sona erer.
          </p>
          {forget === "confirm" ? (
            <div className="settings__actions">
              <span>Emin misiniz?</span>
              <button type="button" className="settings__btn" onClick={forgetDevice}>
                Evet, unut
              </button>
              <button type="button" className="settings__btn settings__btn--ghost" onClick={() => setForget("idle")}>
                Vazgeç
              </button>
            </div>
          ) : (
            <div className="settings__actions">
              <button
                type="button"
                className="settings__btn"
                disabled={forget === "forgetting"}
                onClick={() => setForget("confirm")}
              >
                Bu bilgisayarı unut
              </button>
            </div>
          )}
        </>
      )}
      {forget === "done" && (
        <p className="settings__status settings__status--ok" role="status">
          Bu bilgisayar unutuldu.
        </p>
      )}
      {forget === "failed" && (
        <p className="settings__status settings__status--err" role="alert">
          Bu bilgisayar unutulamadı. Lütfen tekrar deneyin.
        </p>
      )}
    </>
  );
}

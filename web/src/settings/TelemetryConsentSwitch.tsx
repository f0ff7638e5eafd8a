// The switch of the error-report consent: read when shown, disabled while a
// change runs; a failed change keeps the shown value without a message.
import { useEffect, useState } from "react";
import { callCommand } from "../ipc/bridge";

type Phase = "reading" | "ready" | "unreadable" | "saving";

export function TelemetryConsentSwitch() {
  const [checked, setChecked] = useState(false);
  const [phase, setPhase] = useState<Phase>("reading");
  useEffect(() => {
    let shown = true;
    callCommand("telemetry_consent_status").then(
      (status) => {
        if (!shown) return;
        setChecked(status === "accepted");
        setPhase("ready");
      },
      () => shown && setPhase("unreadable"),
    );
    return () => {
      shown = false;
    };
  }, []);
  const toggle = () => {
    const next = !checked;
    setPhase("saving");
    callCommand("telemetry_set_consent", { consent: next }).then(
      () => {
        setChecked(next);
        setPhase("ready");
      },
      () => setPhase("ready"),
    );
  };
  return (
    <>
      <label className="settings-group__check">
        <input type="checkbox" checked={checked} disabled={phase !== "ready"} onChange={toggle} />
        Hata teşhis raporlarını gönder
      </label>
      <p className="settings-group__note">
        Açıksa, bir hata oluştuğunda dosya adı ve kullanıcı adı içermeyen teşhis bilgisi kendi sunucumuza gönderilir. Varsayılan: kapalı.
      </p>
      {phase === "unreadable" && (
        <p className="settings-group__error" role="alert">
          Mevcut tercih okunamadı. Lütfen tekrar deneyin.
        </p>
      )}
    </>
  );
}

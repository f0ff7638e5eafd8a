// Asks once whether error reports may be sent. Every way of closing answers.
import { useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { nav } from "../nav/navigation";
import { DialogFrame } from "./DialogFrame";

export function TelemetryConsentDialog() {
  const sending = useRef(false);
  const [busy, setBusy] = useState(false);

  const answer = (consent: boolean) => {
    if (sending.current) return;
    sending.current = true;
    setBusy(true);
    callCommand("telemetry_set_consent", { consent })
      .catch(() => undefined)
      .finally(nav.closeDialog);
  };

  return (
    <DialogFrame
      title="Hata Raporlama Tercihi"
      onDismiss={() => answer(false)}
      actions={
        <>
          <button type="button" className="button" disabled={busy} onClick={() => answer(false)}>
            Şimdilik Kapalı Kalsın
          </button>
          <button type="button" className="button button--primary" disabled={busy} onClick={() => answer(true)}>
            Etkinleştir
          </button>
        </>
      }
    >
      <p>
        Kalvex Masaüstü bir hatayla karşılaştığında, sorunu bulup düzeltebilmemiz için teşhis bilgisi (hata türü,
        uygulama sürümü, işletim sistemi) kendi sunucumuza (Kalvex altyapısı) gönderilebilir.
      </p>
      <p>
        Dosya adları ve kullanıcı adı içeren yollar cihazınızdan <strong>hiçbir zaman gönderilmeden önce çıkarılır</strong>{" "}
        — imzaladığınız belgenin içeriği veya adı bu raporlara asla dahil edilmez.
      </p>
      <p>Bu tercihi istediğiniz zaman Ayarlar → Genel bölümünden değiştirebilirsiniz. Varsayılan: kapalı.</p>
    </DialogFrame>
  );
}

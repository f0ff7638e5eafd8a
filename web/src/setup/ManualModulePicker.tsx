// Points the application at a card software module file the user picks.
import { useState } from "react";
import { callCommand } from "../ipc/bridge";
import { refreshToken } from "../signing/tokenState";

type Message = { role: "status" | "alert"; text: string } | null;

interface ManualModuleResult {
  kind?: unknown;
  message?: unknown;
}

function resultMessage(result: ManualModuleResult | null): Message {
  if (result?.kind === "ok") return { role: "status", text: "Kart yazılımı doğrulandı." };
  if (result?.kind === "noToken") return { role: "status", text: "Kart yazılımı geçerli. Token'ı/kartı takıp yeniden deneyin." };
  return { role: "alert", text: typeof result?.message === "string" && result.message !== "" ? result.message : "Dosya seçilemedi." };
}

export function ManualModulePicker() {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const pick = async () => {
    setBusy(true);
    setMessage(null);
    try {
      const path = await callCommand<string | null>("pick_pkcs11_module");
      if (typeof path === "string" && path !== "") {
        const result = await callCommand<ManualModuleResult>("set_manual_module_path", { path });
        setMessage(resultMessage(result));
        if (result?.kind === "ok") void refreshToken();
      }
    } catch (reason) {
      setMessage({ role: "alert", text: (typeof reason === "string" ? reason : "") || "Dosya seçilemedi." });
    }
    setBusy(false);
  };
  return (
    <div className="setup__manual">
      <p className="setup__manual-warning">
        Yanlış veya kötü niyetli bir dosya PIN'inizi ve dijital imza anahtarınızı ele geçirebilir. Yalnız ESHS'nizin resmî kart
        yazılımını seçin.
      </p>
      <button type="button" className="setup__btn setup__btn--ghost" disabled={busy} onClick={() => void pick()}>
        DLL'i elle seç
      </button>
      {message && (
        <p className={`setup__manual-msg setup__manual-msg--${message.role === "alert" ? "alert" : "hint"}`} role={message.role}>
          {message.text}
        </p>
      )}
    </div>
  );
}

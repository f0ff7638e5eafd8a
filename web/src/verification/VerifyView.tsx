// The verification screen: one file or every signed file of a folder,
// verified offline on this computer. The canvas of a verified PDF comes from
// the root, which places the viewer.
import type { ReactNode } from "react";
import { FolderVerifyResult } from "./FolderVerifyResult";
import { SingleVerifyResult } from "./SingleVerifyResult";
import { useVerifyScreen } from "./useVerifyScreen";

const kIdleText =
  "İmzalı bir belgeyi (PDF, CAdES) doğrulamak için seçin ya da bir klasördeki tüm belgeleri toplu doğrulayın. Belgeler bilgisayarınızda çevrimdışı incelenir; hiçbir yere gönderilmez.";
const kModeHint =
  "Belge yalnızca bu bilgisayarda çevrimdışı incelenir. Çevrimiçi iptal denetimi (OCSP/CRL) sonraki sürümde eklenecek.";

export function VerifyView({ canvas }: { canvas: ReactNode }) {
  const { state, busy, verifyFile, verifyFolder } = useVerifyScreen();
  return (
    <div className="verify-view" role="region" aria-label="Belge Doğrula">
      <div className="verify-view__bar">
        <h1 className="verify-view__title">Belge Doğrula</h1>
        <button type="button" className="button button--primary" disabled={busy} onClick={() => void verifyFile()}>
          {busy ? "Doğrulanıyor…" : "Belge Seç…"}
        </button>
        <button type="button" className="button" disabled={busy} onClick={() => void verifyFolder()}>
          Klasör Doğrula…
        </button>
        <span className="verify-view__mode" title={kModeHint}>
          Çevrimdışı doğrulama
        </span>
      </div>
      <div className="verify-view__body">
        {busy && (
          <p className="verify-view__busy" role="status">
            Belgeler çevrimdışı inceleniyor…
          </p>
        )}
        {state.kind === "idle" && !busy && <p className="verify-view__idle">{kIdleText}</p>}
        {state.kind === "error" && (
          <p className="verify-view__error" role="alert">
            {state.message}
          </p>
        )}
        {state.kind === "done" && <SingleVerifyResult result={state.result} canvas={canvas} />}
        {state.kind === "batch" && <FolderVerifyResult result={state.result} />}
      </div>
    </div>
  );
}

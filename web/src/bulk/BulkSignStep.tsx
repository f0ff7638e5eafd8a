// Step 3: certificate, level and timestamp authority, the PIN state, and the run.
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { sessionStore } from "../session/session";
import { kSignatureLevels } from "../signing/signatureLevels";
import { refreshToken, selectCertificate, tokenStateStore } from "../signing/tokenState";
import { currentTsaSelection } from "../tsa/tsaSelection";
import type { SignatureLevel } from "../viewer/workspaceStore";
import { cancelBulkRun, openBulkPinDialog, signBlockReason, tsaPresetsStore } from "./bulkRun";
import { bulkStore, patchBulk } from "./bulkState";
import { BulkFailureTable } from "./BulkFailureTable";
import { BulkPinModal } from "./BulkPinModal";
import { BulkProgress } from "./BulkProgress";
import { PinGateNotice } from "./PinGateNotice";

function authorityName(presets: { id: string; label: string }[]): string {
  const selection = currentTsaSelection();
  if (selection.kind === "kalvex") return "Kalvex Aboneliğim";
  return presets.find((p) => p.id === selection.id)?.label ?? selection.url;
}

function CertificateChoice({ signing }: { signing: boolean }) {
  const token = useStore(tokenStateStore);
  const reading = token.phase === "loading";
  return (
    <div className="bulk-section">
      <div className="bulk-row">
        <label className="bulk-field">
          <span>Sertifika</span>
          <select value={token.selectedThumbprint ?? ""} disabled={signing || token.certs.length === 0} onChange={(e) => selectCertificate(e.target.value || null)}>
            <option value="">Sertifika seçin…</option>
            {token.certs.map((c) => (
              <option key={c.thumbprint} value={c.thumbprint}>{`${c.subject_cn} (${c.issuer_cn})`}</option>
            ))}
          </select>
        </label>
        <button type="button" className="button" disabled={reading || signing} onClick={() => void refreshToken()}>
          {reading ? "Denetleniyor…" : "Yenile"}
        </button>
      </div>
      {reading && <p className="bulk-note">Token okunuyor…</p>}
      {token.phase === "ready" && token.certs.length === 0 && <p className="bulk-note">Sertifika bulunamadı. USB tokenı takıp "Yenile"ye basın.</p>}
      {token.error && (
        <p className="bulk-error" role="alert">
          {token.error}
        </p>
      )}
    </div>
  );
}

export function BulkSignStep() {
  const s = useStore(bulkStore);
  const session = useStore(sessionStore);
  const token = useStore(tokenStateStore);
  const presets = useStore(tsaPresetsStore);
  const cert = token.certs.find((c) => c.thumbprint === token.selectedThumbprint) ?? null;
  const blocked = signBlockReason(s, session.logged_in, cert);
  return (
    <div className="bulk-step bulk-sign">
      {!session.logged_in && (
        <div className="bulk-warning bulk-row">
          <span>Toplu imzalama için giriş yapın.</span>
          <button type="button" className="button" onClick={() => nav.openDialog("login")}>
            Giriş Yap
          </button>
        </div>
      )}
      <CertificateChoice signing={s.signing} />
      <div className="bulk-section">
        <label className="bulk-field">
          <span>İmza seviyesi</span>
          <select value={s.level} disabled={s.signing} onChange={(e) => patchBulk({ level: e.target.value as SignatureLevel })}>
            {kSignatureLevels.map((l) => (
              <option key={l.level} value={l.level}>
                {l.label}
              </option>
            ))}
          </select>
        </label>
        {s.level !== "B-B" && (
          <>
            <p className="bulk-note">
              Her belge için zaman damgası alınır. Bir belgenin damgası alınamazsa o belge imzalanmaz ve raporda başarısız görünür; daha düşük seviyede imzalanmaz.
            </p>
            <p className="bulk-note">
              Zaman damgası makamı: <strong>{authorityName(presets)}</strong>.{" "}
              <button type="button" className="link-button" onClick={() => nav.openSettingsFromBulk("tsa")}>
                Değiştir
              </button>
            </p>
          </>
        )}
      </div>
      <PinGateNotice gate={s.pinGate} />
      <div className="bulk-row">
        <button
          type="button"
          className="button button--primary"
          disabled={blocked !== null || s.pinModalOpen}
          title={blocked ?? undefined}
          onClick={() => openBulkPinDialog(session.logged_in, cert)}
        >
          İmzala
        </button>
        {s.signing && (
          <button type="button" className="button" onClick={cancelBulkRun}>
            Durdur
          </button>
        )}
      </div>
      {s.progress && <BulkProgress s={s} />}
      {s.signing && <BulkFailureTable rows={s.results.filter((r) => r.status !== "ok")} height={160} />}
      {s.signError && (
        <p className="bulk-error" role="alert">
          {s.signError}
        </p>
      )}
      {s.pinModalOpen && <BulkPinModal />}
    </div>
  );
}

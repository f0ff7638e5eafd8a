// The device view: the card software, the inserted token and its
// certificates, read again when shown and on "Yenile".
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { setupWizard } from "../nav/setupWizard";
import { refreshToken, tokenStateStore, type CertDto, type TokenStatus } from "../signing/tokenState";
import { deviceDate, driverSummary } from "./deviceTexts";

function Pair({ term, value, mono }: { term: string; value: string | number; mono?: boolean }) {
  return (
    <div className="device-pair">
      <dt>{term}</dt>
      <dd className={mono ? "device-pair__mono" : undefined}>{value}</dd>
    </div>
  );
}

function CertificateCard({ cert }: { cert: CertDto }) {
  return (
    <article className="device-cert" aria-label={cert.subject_cn}>
      <h2 className="device-cert__title">{cert.subject_cn}</h2>
      <dl className="device-cert__rows">
        <Pair term="ESHS (veren)" value={cert.issuer_cn} />
        <Pair term="Geçerlilik" value={`${deviceDate(cert.valid_from)} – ${deviceDate(cert.valid_to)}`} />
        <Pair term="Sahip (DN)" value={cert.subject} />
        <Pair term="Veren (DN)" value={cert.issuer} />
        <Pair term="Parmak izi (SHA-256)" value={cert.thumbprint} mono />
        <Pair term="CKA_ID" value={cert.ckaid_hex} mono />
      </dl>
    </article>
  );
}

function MissingTokenHint({ status }: { status: TokenStatus }) {
  if (status.middleware_found) {
    return (
      <p className="device-view__hint">
        Bir kart sürücüsü ({status.middleware || "PKCS#11"}) algılandı. USB e-imzanızı bilgisayara takın ve okuyucuya tam oturduğundan
        emin olun. Zaten takılıysa çıkarıp yeniden takmayı deneyin.
      </p>
    );
  }
  return (
    <>
      <p className="device-view__hint">
        Bilinen bir e-imza kart sürücüsü (PKCS#11) bulunamadı. Kartınıza uygun ESHS kart yazılımının kurulması gerekir. Kurulum
        Sihirbazı adım adım yardımcı olur.
      </p>
      <button type="button" className="button button--primary" onClick={setupWizard.show}>
        Kurulum Sihirbazı'nı aç
      </button>
    </>
  );
}

export function DeviceView() {
  const token = useStore(tokenStateStore);
  useEffect(() => {
    void refreshToken();
  }, []);
  const loading = token.phase === "loading";
  const status = token.status;
  return (
    <div className="device-view" role="region" aria-label="Cihaz/Token">
      <div className="device-view__head">
        <h1 className="device-view__title">Cihaz / Token</h1>
        <button type="button" className="button" disabled={loading} onClick={() => void refreshToken()}>
          {loading ? "Denetleniyor…" : "Yenile"}
        </button>
      </div>
      <dl className="device-view__summary">
        <Pair term="Sürücü (PKCS#11)" value={driverSummary(status)} />
        <Pair term="Takılı token" value={status?.token_present ? "Var" : "Yok"} />
        <Pair term="Sertifika sayısı" value={status?.cert_count ?? 0} />
      </dl>
      {token.phase === "error" && (
        <p className="device-view__error" role="alert">
          {token.error || "Token'a erişilemedi."}
        </p>
      )}
      {!loading && status && !status.token_present && <MissingTokenHint status={status} />}
      {token.certs.map((cert) => (
        <CertificateCard key={cert.thumbprint} cert={cert} />
      ))}
    </div>
  );
}

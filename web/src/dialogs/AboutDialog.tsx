// "Hakkında": product, version, contact rows and the legal notice.
import { useEffect, useState } from "react";
import { appVersion, ignoreFailure, openExternal } from "../ipc/commands";
import { kContact, kLegalNotice } from "../settings";
import { PlainDialog } from "./PlainDialog";

export function AboutDialog() {
  const [version, setVersion] = useState("…");
  useEffect(() => {
    let shown = true;
    appVersion().then(
      (v) => shown && typeof v === "string" && setVersion(v),
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, []);

  return (
    <PlainDialog title="Hakkında">
      <div className="about">
        <p className="about__product">Kalvex Masaüstü</p>
        <p className="about__version">{`Sürüm ${version}`}</p>
        <p className="about__tagline">Nitelikli dijital imza ve belge doğrulama uygulaması</p>
        <dl className="about__contact">
          <dt>E-posta</dt>
          <dd>{kContact.email}</dd>
          <dt>Telefon</dt>
          <dd>{kContact.phone}</dd>
          <dt>Adres</dt>
          <dd>{kContact.address}</dd>
          <dt>Web</dt>
          <dd>
            <button type="button" className="link-button" onClick={() => ignoreFailure(openExternal(kContact.web))}>
              {kContact.web.replace(/^https:\/\//, "")}
            </button>
          </dd>
        </dl>
        <p className="about__legal">{kLegalNotice.first}</p>
        <p className="about__legal">{kLegalNotice.second(new Date().getFullYear())}</p>
      </div>
    </PlainDialog>
  );
}

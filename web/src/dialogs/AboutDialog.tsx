// "Hakkında": product, version, contact rows and the legal notice.
import { ignoreFailure, openExternal } from "../ipc/commands";
import { useAppVersion } from "../lib/useAppVersion";
import { kContact, kLegalNotice } from "../settings";
import { PlainDialog } from "./PlainDialog";

export function AboutDialog() {
  const version = useAppVersion();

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

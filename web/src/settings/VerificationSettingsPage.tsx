// The settings page "Doğrulama": where verification happens, the way to the
// verification screen, and the trusted root certificates.
import { nav } from "../nav/navigation";
import { TrustRootsGroup } from "./TrustRootsGroup";

export function VerificationSettingsPage() {
  return (
    <>
      <p className="settings-page__hint">
        İmzalı belgeler bu bilgisayarda <strong>çevrimdışı</strong> incelenir; hiçbir yere gönderilmez. İmza geçerliliği, sertifika
        zinciri ve zaman damgası kontrol edilir. Çevrimiçi iptal denetimi (OCSP/CRL) sonraki sürümde eklenecektir.
      </p>
      <button type="button" className="button" onClick={nav.openVerify}>
        Belge Doğrula aracını aç
      </button>
      <TrustRootsGroup />
    </>
  );
}

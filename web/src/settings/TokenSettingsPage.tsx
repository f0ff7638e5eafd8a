// The settings page "Token": the way to the device view.
import { nav } from "../nav/navigation";

export function TokenSettingsPage() {
  return (
    <>
      <p className="settings-page__hint">
        USB token / akıllı kart sürücünüzü, takılı kartı ve üzerindeki sertifikaları canlı olarak inceleyin. İmzalamadan önce doğru
        sertifikanın göründüğünü buradan doğrulayın.
      </p>
      <button type="button" className="button" onClick={() => nav.routeMenuId("yardim.cihaz_testi")}>
        Cihaz / Token testini aç
      </button>
    </>
  );
}

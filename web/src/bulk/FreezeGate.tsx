import { nav } from "../nav/navigation";
import { awaitReverification } from "./bulkWizard";
import { LockGlyph } from "./LockGlyph";

export function FreezeGate() {
  return (
    <div className="bulk-freeze" role="alert">
      <h2 className="bulk-freeze__title">
        <LockGlyph /> Oturum donduruldu
      </h2>
      <p>Toplu imzalama listeniz 30 dakika işlem yapılmadığı için güvenlik gereği donduruldu. Devam etmek için kimliğinizi yeniden doğrulayın.</p>
      <button
        type="button"
        className="button button--primary"
        onClick={() => {
          awaitReverification();
          nav.openDialog("login");
        }}
      >
        Kimliğimi Doğrula ve Devam Et
      </button>
    </div>
  );
}

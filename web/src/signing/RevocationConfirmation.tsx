// The warning shown when the native side asks to sign without a complete
// certificate check: why, what it means for the signature, and what to try.
import type { SignatureLevel } from "../viewer/workspaceStore";
import type { RevocationQuestion } from "./signingStore";

interface Props {
  question: RevocationQuestion | null;
  level: SignatureLevel;
}

export const isGateDisabled = (question: RevocationQuestion | null): boolean => question?.code === "GATE_DISABLED";

function GateOffText() {
  return (
    <>
      <strong className="pin-modal__heading">Sertifika kontrolü kapalı: imzanız doğrulanmadan atılacak</strong>
      <p>
        Uygulamada imza öncesi sertifika kontrolü şu anda kapalı. Bu nedenle e-imza sertifikanızın zinciri, geçerlilik
        tarihleri ve iptal durumu kontrol edilmedi.
      </p>
      <p>
        Bu kontroller yapılmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzanız geçerli olmaya devam eder.
        Ancak süresi dolmuş ya da iptal edilmiş bir sertifikayla imzalamanız hâlinde imzanız güvenli elektronik imza
        sayılmayabilir ve karşı taraf itiraz edebilir. Uygulama bu durumu şu anda sizin adınıza kontrol edemiyor.
      </p>
      <p>
        Devam ederseniz bu işlem, bilgisayarınızdaki denetim kaydına "sertifika kontrolü yapılmadan imzalandı" olarak
        yazılır; imzalı belgeye bu bilgi eklenmez.
      </p>
    </>
  );
}

function UnverifiedText({ detail }: { detail: string }) {
  return (
    <>
      <strong className="pin-modal__heading">Sertifikanızın iptal durumu doğrulanamadı</strong>
      <p>
        E-imza sertifikanızın zinciri ve geçerlilik tarihleri kontrol edildi, uygun bulundu. Doğrulanamayan tek şey,
        sertifikanızın iptal edilip edilmediği bilgisi{detail !== "" ? `: ${detail}` : "."}
      </p>
      <p>
        Bu bilgi olmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzanız geçerli olmaya devam eder. Ancak
        sertifikanız o an iptal edilmişse imzanız güvenli elektronik imza sayılmayabilir ve karşı taraf imzaya itiraz
        edebilir.
      </p>
      <p>
        Önce şunu deneyin: bağlantınızı kontrol edip birkaç dakika sonra tekrar imzalayın. Sertifikanızı iptal
        ettirmediyseniz ve ESHS'nizden iptal bildirimi almadıysanız devam edebilirsiniz.
      </p>
      <p>
        Devam ederseniz bu işlem, bilgisayarınızdaki denetim kaydına "iptal durumu doğrulanamadan imzalandı" olarak
        yazılır; imzalı belgeye bu bilgi eklenmez.
      </p>
    </>
  );
}

export function RevocationConfirmation({ question, level }: Props) {
  const count = question?.recentOverrides ?? 0;
  return (
    <div className="token-panel__notice token-panel__notice--final pin-modal__question" role="alert">
      {isGateDisabled(question) ? <GateOffText /> : <UnverifiedText detail={question?.message ?? ""} />}
      {level === "B-B" ? (
        <p>
          <strong>Öneri:</strong> Bu imzada zaman damgası yok. Zaman damgası, imzanın sertifikanız iptal edilmeden önce
          atıldığını sonradan kanıtlamanıza yardımcı olur. Vazgeçip imza seviyesini B-T seçerek zaman damgalı
          imzalayabilirsiniz.
        </p>
      ) : (
        <p>
          Bu imzada zaman damgası zorunlu tutulacak: damga alınamazsa imza kaydedilmez (böylece ne iptal kanıtı ne zaman
          kanıtı olan bir belge oluşmaz).
        </p>
      )}
      {count >= 3 && (
        <p>
          <strong>Dikkat:</strong> Son 7 günde {count} kez doğrulama yapılmadan imzaladınız. Bu tekrarlıyorsa ağınızda
          kalıcı bir engel olabilir (kurumsal güvenlik duvarı / vekil sunucu ESHS'nin iptal servisini kapatıyor olabilir).
          Kalıcı çözüm için bilgi işlem biriminize ya da bize danışın.
        </p>
      )}
      <p>Devam etmek için PIN'inizi yeniden girin.</p>
    </div>
  );
}

// Why the run stopped before its first file, and what confirming it means.
import type { BulkState } from "./bulkState";

export function CertRiskNotice({ s, count, ready, onConfirm, onCancel }: { s: BulkState; count: number; ready: boolean; onConfirm(): void; onCancel(): void }) {
  const disabled = s.certRiskKind === "disabled";
  return (
    <div className="bulk-risk" role="alert">
      {disabled ? (
        <>
          <h3>Sertifika kontrolü kapalı: imzalarınız doğrulanmadan atılacak</h3>
          <p>{s.abortedReason}</p>
          <p>
            Bu kontroller yapılmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzalarınız geçerli olmaya devam eder. Ancak süresi dolmuş ya da iptal edilmiş bir sertifikayla imzalamanız hâlinde imzalarınız güvenli elektronik imza sayılmayabilir ve karşı taraf itiraz edebilir. Uygulama bu durumu şu anda sizin adınıza kontrol edemiyor.
          </p>
        </>
      ) : (
        <>
          <h3>Sertifikanızın iptal durumu doğrulanamadı</h3>
          <p>E-imza sertifikanızın zinciri ve geçerlilik tarihleri kontrol edildi, uygun bulundu. Doğrulanamayan tek şey, sertifikanızın iptal edilip edilmediği bilgisi.</p>
          <p>{s.abortedReason}</p>
          <p>
            Bu bilgi olmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzalarınız geçerli olmaya devam eder. Ancak sertifikanız o an iptal edilmişse imzalarınız güvenli elektronik imza sayılmayabilir ve karşı taraf itiraz edebilir.
          </p>
          <p>
            Önce şunu deneyin: bağlantınızı kontrol edip birkaç dakika sonra tekrar deneyin. Sertifikanızı iptal ettirmediyseniz ve ESHS'nizden iptal bildirimi almadıysanız devam edebilirsiniz.
          </p>
        </>
      )}
      {/* At B-B no timestamp is taken at all; at the other levels the run still takes them. */}
      {s.level === "B-B" && (
        <p>
          <strong>Dikkat:</strong> Toplu imzada belgeler zaman damgası olmadan imzalanır. Zaman damgası, imzanın sertifikanız iptal edilmeden önce atıldığını sonradan kanıtlamanıza yardımcı olur. Bu belgeler için bu kanıt oluşmayacak.
        </p>
      )}
      <p>
        Bu onay, listedeki <strong>{count} belgenin tamamı</strong> için geçerlidir. Devam ederseniz işlem, bilgisayarınızdaki denetim kaydına "doğrulanmadan imzalandı" olarak yazılır; imzalı belgelere bu bilgi eklenmez.
      </p>
      <div className="bulk-row">
        <button type="button" className="button" onClick={onCancel}>
          Vazgeç
        </button>
        <button type="button" className="button bulk-danger" disabled={!ready} onClick={onConfirm}>
          {disabled ? "Kontrol yapmadan imzala" : "İptal durumunu doğrulamadan imzala"}
        </button>
      </div>
    </div>
  );
}

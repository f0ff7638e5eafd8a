// Step 4: how the run ended, its counts and failures, and the ways on.
import { useState } from "react";
import { callCommand } from "../ipc/bridge";
import { useStore } from "../lib/store";
import { bulkStore, rejectionText, resetBulk } from "./bulkState";
import { bulkOutcome, downloadReport, kOutcomeHeadings, outputFolder } from "./bulkReport";
import { BulkFailureTable } from "./BulkFailureTable";

const kRevealFailed = "Klasör açılamadı. Yolu dosya yöneticisinde açın.";

// A button that shows one of the run's own paths; a refusal or failure is
// shown beside it as the native side worded it.
function RevealButton({ path, label, disabled = false }: { path: string; label: string; disabled?: boolean }) {
  const [error, setError] = useState<string | null>(null);
  const reveal = () => {
    setError(null);
    callCommand("bulk_reveal", { path }).catch((reason: unknown) => setError(rejectionText(reason, kRevealFailed)));
  };
  return (
    <span className="bulk-reveal">
      <button type="button" className="button" disabled={disabled} onClick={reveal}>
        {label}
      </button>
      {error && (
        <span className="bulk-error" role="alert">
          {error}
        </span>
      )}
    </span>
  );
}

function FailureFolders({ dirs }: { dirs: string[] }) {
  if (dirs.length === 0) return null;
  if (dirs.length === 1)
    return (
      <div className="bulk-warning" role="status">
        <p>
          {`Hatalı dosyalar: ${dirs[0]}`} <RevealButton path={dirs[0]!} label="Klasörü Aç" />
        </p>
        <p>Bu klasördeki dosyalar imzalanmadı. Sorunu giderdikten sonra yalnız bu klasörü seçip yeniden imzalayabilirsiniz.</p>
      </div>
    );
  return (
    <div className="bulk-warning" role="status">
      <p>Hatalı dosyalar birden fazla klasöre kopyalandı:</p>
      <ul>
        {dirs.map((dir) => (
          <li key={dir}>
            {dir} <RevealButton path={dir} label="Klasörü Aç" />
          </li>
        ))}
      </ul>
      <p>Bu klasörlerdeki dosyalar imzalanmadı. Sorunu giderdikten sonra ilgili klasörü seçip yeniden imzalayabilirsiniz.</p>
    </div>
  );
}

export function BulkResultStep() {
  const s = useStore(bulkStore);
  const outcome = bulkOutcome(s);
  const folder = outputFolder(s.results);
  return (
    <div className="bulk-step bulk-result">
      <h2 className="bulk-result__heading">{kOutcomeHeadings[outcome]}</h2>
      {outcome === "canceled" && (
        <p className="bulk-warning" role="status">
          İmzalama sizin isteğinizle durduruldu. İmzalanan belgeler kaydedildi; kalan belgeler işlenmedi.
        </p>
      )}
      {s.abortedReason && (
        <p className="bulk-error" role="alert">
          {`Toplu imzalama durduruldu: ${s.abortedReason}`}
        </p>
      )}
      {s.signError && (
        <p className="bulk-error" role="alert">
          {s.signError}
        </p>
      )}
      <p className="bulk-result__counts" aria-live="polite">
        <span>{`${s.ok} başarılı`}</span>
        <span>{`${s.failed} başarısız`}</span>
        <span>{`${s.skipped} atlandı`}</span>
      </p>
      <BulkFailureTable rows={s.results.filter((r) => r.status !== "ok")} height={240} />
      <div className="bulk-row">
        <button type="button" className="button button--primary" disabled={s.results.length === 0} onClick={() => downloadReport(bulkStore.get(), new Date())}>
          Raporu İndir
        </button>
        <RevealButton path={folder} label="Çıktı klasörünü aç" disabled={folder.trim() === ""} />
        {s.reportPath && <RevealButton path={s.reportPath} label="Raporu Göster" />}
        <button type="button" className="button" onClick={resetBulk}>
          Yeni toplu iş
        </button>
      </div>
      <FailureFolders dirs={s.errorDirs} />
    </div>
  );
}

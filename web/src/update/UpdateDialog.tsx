// The update dialog: what the update store is doing and the actions it allows.
import type { ReactNode } from "react";
import { DialogFrame } from "../dialogs/DialogFrame";
import { useStore } from "../lib/store";
import { downloadPercent, formatMegabytes, formatReleaseDate } from "./updateFormat";
import { closeUpdateDialog, downloadAndInstall, restartNow, updateStore, type UpdateState } from "./updateStore";
import { useAppVersion } from "../lib/useAppVersion";

const Status = ({ children }: { children: ReactNode }) => <p role="status">{children}</p>;

function Progress({ downloaded, total }: { downloaded: number; total: number | null }) {
  const percent = downloadPercent(downloaded, total);
  return (
    <>
      <Status>İndiriliyor…</Status>
      <div
        className={`update-progress${percent === null ? " update-progress--unknown" : ""}`}
        role="progressbar"
        aria-label="İndirme ilerlemesi"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
      >
        <div className="update-progress__fill" style={percent === null ? undefined : { width: `${percent}%` }} />
      </div>
      <p className="update-progress__text">
        {percent === null
          ? formatMegabytes(downloaded)
          : `%${percent} · ${formatMegabytes(downloaded)} / ${formatMegabytes(total ?? 0)}`}
      </p>
    </>
  );
}

function Body({ state, installed }: { state: UpdateState; installed: string }) {
  switch (state.kind) {
    case "idle":
    case "checking":
      return <Status>Güncellemeler denetleniyor…</Status>;
    case "up_to_date":
      return <Status>Uygulamanız güncel.</Status>;
    case "available":
      return (
        <>
          <p>
            Yeni sürüm mevcut: <strong>{state.version}</strong>
          </p>
          <p className="update-dialog__installed">
            Yüklü sürüm: {installed}
            {state.date ? ` · Yayın tarihi: ${formatReleaseDate(state.date)}` : ""}
          </p>
          {state.notes && (
            <section className="update-dialog__notes" aria-label="Sürüm notları">
              <h3>Sürüm notları</h3>
              <p>{state.notes}</p>
            </section>
          )}
          <p className="update-dialog__hint">
            Güncelleme imzalı olarak indirilir ve kurulmadan önce doğrulanır. İndirmeyi siz başlatırsınız.
          </p>
        </>
      );
    case "downloading":
      return <Progress downloaded={state.downloaded} total={state.total} />;
    case "installed":
      return (
        <Status>
          Güncelleme kuruldu ({state.version}). Yeni sürümü kullanmak için uygulama yeniden başlatılmalı.
        </Status>
      );
    case "handed_off":
      return (
        <>
          <Status>
            Güncelleme paketi ({state.version}) doğrulandı ve sistemin paket yükleyicisinde açıldı. Kurulumu orada tamamlayın, ardından
            uygulamayı yeniden başlatın.
          </Status>
          <p>Yükleyici açılmadıysa bir uçbirimde şunu çalıştırın:</p>
          <code className="update-dialog__command">sudo apt install {state.path}</code>
        </>
      );
    case "restarting":
      return <Status>Uygulama yeniden başlatılıyor…</Status>;
    case "error":
      return (
        <>
          <p className="update-dialog__error" role="alert">
            {state.message}
          </p>
          <p className="update-dialog__hint">Uygulama yüklü sürümüyle çalışmaya devam ediyor. Daha sonra tekrar deneyebilirsiniz.</p>
        </>
      );
  }
}

function Action({ label, primary, onClick }: { label: string; primary?: boolean; onClick?: () => void }) {
  return (
    <button type="button" className={`button${primary ? " button--primary" : ""}`} disabled={!onClick} onClick={onClick}>
      {label}
    </button>
  );
}

function Actions({ state }: { state: UpdateState }) {
  switch (state.kind) {
    case "available":
      return (
        <>
          <Action label="Daha Sonra" onClick={closeUpdateDialog} />
          <Action label="İndir ve Kur" primary onClick={() => void downloadAndInstall()} />
        </>
      );
    case "installed":
      return (
        <>
          <Action label="Daha Sonra" onClick={closeUpdateDialog} />
          <Action label="Şimdi Yeniden Başlat" primary onClick={() => void restartNow()} />
        </>
      );
    case "downloading":
      return <Action label="İndiriliyor…" />;
    case "restarting":
      return <Action label="Yeniden başlatılıyor…" />;
    case "idle":
    case "checking":
      return <Action label="Denetleniyor…" />;
    case "up_to_date":
    case "handed_off":
    case "error":
      return <Action label="Kapat" primary onClick={closeUpdateDialog} />;
  }
}

export function UpdateDialog() {
  const state = useStore(updateStore);
  const installed = useAppVersion();
  return (
    <DialogFrame title="Güncelleme" onDismiss={closeUpdateDialog} actions={<Actions state={state} />}>
      <div className="update-dialog">
        <Body state={state} installed={installed} />
      </div>
    </DialogFrame>
  );
}

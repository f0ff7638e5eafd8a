// The "Profil" tab: the account, the inserted e-signature, the last
// signatures made on this computer and a few shortcuts.
import { useEffect, useState, type ReactNode } from "react";
import { callCommand } from "../ipc/bridge";
import { ignoreFailure, openExternal } from "../ipc/commands";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { logOut, sessionStore } from "../session/session";
import { kAccountWebUrl } from "../settings";
import { tokenStateStore, type CertDto } from "../signing/tokenState";
import { daysUntil, formatDateTime } from "./accountFormat";

export interface RecentActivity {
  ts: string;
  file: string | null;
  success: boolean;
  error: string | null;
}

const kActivityLimit = 10;
const kChipWarnDays = 60;

function ProfileCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="profile-card" aria-label={title}>
      <h2 className="profile-card__title">{title}</h2>
      {children}
    </section>
  );
}

export function ExpiryChip({ validTo, now = Date.now() }: { validTo: string; now?: number }) {
  const days = daysUntil(validTo, now);
  if (days === null || days > kChipWarnDays) return null;
  if (days < 0) return <span className="profile-chip profile-chip--off">Süresi dolmuş</span>;
  return <span className="profile-chip profile-chip--warn">{days} gün kaldı</span>;
}

function CertificateCard() {
  const { certs, selectedThumbprint } = useStore(tokenStateStore);
  const cert: CertDto | undefined = certs.find((c) => c.thumbprint === selectedThumbprint) ?? certs[0];
  return (
    <ProfileCard title="Takılı E-İmza">
      {cert ? (
        <>
          <div className="profile-card__main">{cert.subject_cn}</div>
          <div className="profile-card__sub">{cert.issuer_cn}</div>
          <div className="profile-card__sub">
            Geçerlilik: {formatDateTime(cert.valid_to) || cert.valid_to} <ExpiryChip validTo={cert.valid_to} />
          </div>
        </>
      ) : (
        <div className="profile-card__sub">Takılı e-imza bulunamadı. USB token&apos;ınızı takın.</div>
      )}
    </ProfileCard>
  );
}

function ActivityCard({ activity }: { activity: RecentActivity[] | null }) {
  let list: ReactNode;
  if (activity === null) list = <p className="profile-card__sub">Yükleniyor…</p>;
  else if (activity.length === 0) list = <p className="profile-card__sub">Bu cihazda kayıtlı imza işlemi yok.</p>;
  else
    list = (
      <ul className="profile-activity">
        {activity.map((row, i) => (
          <li key={i} className="profile-activity__row">
            <span className={`profile-activity__dot${row.success ? "" : " profile-activity__dot--fail"}`} aria-hidden="true" />
            <span className="profile-activity__file">{row.file ?? "(belge)"}</span>
            <span className="profile-activity__meta">
              {formatDateTime(row.ts)}
              {!row.success && ` · ${row.error ?? "başarısız"}`}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <ProfileCard title="Son İşlemler (bu cihaz)">
      {list}
      <p className="profile-card__sub">
        Bu liste yalnızca bu bilgisayardaki yerel kayıttan okunur; hiçbir yere gönderilmez.
      </p>
    </ProfileCard>
  );
}

// The signatures of the current sign-in; an answer after sign-out or after
// the view has gone is dropped.
function useRecentActivity(loggedIn: boolean): RecentActivity[] | null {
  const [activity, setActivity] = useState<RecentActivity[] | null>(null);
  useEffect(() => {
    if (!loggedIn) return;
    let current = true;
    callCommand<RecentActivity[]>("profile_recent_activity", { limit: kActivityLimit }).then(
      (rows) => current && setActivity(Array.isArray(rows) ? rows : []),
      () => current && setActivity([]),
    );
    return () => {
      current = false;
    };
  }, [loggedIn]);
  return activity;
}

export function ProfileView() {
  const session = useStore(sessionStore);
  const activity = useRecentActivity(session.logged_in);
  if (!session.logged_in) {
    return (
      <div className="profile-view profile-view--loggedout">
        <p>Profilinizi görmek için giriş yapın.</p>
        <button type="button" className="settings__btn" onClick={() => nav.openDialog("login")}>
          Giriş Yap
        </button>
      </div>
    );
  }
  return (
    <div className="profile-view">
      <ProfileCard title="Hesap">
        <div className="profile-card__main">
          {session.display_name || session.email}
          {session.is_admin && <span className="profile-chip profile-chip--on">Yönetici</span>}
        </div>
        <div className="profile-card__sub">{session.email}</div>
      </ProfileCard>
      <CertificateCard />
      <ActivityCard activity={activity} />
      <ProfileCard title="Kısayollar">
        <div className="settings__actions">
          <button type="button" className="settings__btn" onClick={() => ignoreFailure(openExternal(kAccountWebUrl))}>
            Hesabımı {kAccountWebUrl}&apos;da aç
          </button>
          <button type="button" className="settings__btn settings__btn--ghost" onClick={() => void logOut()}>
            Çıkış Yap
          </button>
        </div>
      </ProfileCard>
    </div>
  );
}

// The "Organizasyon" tab: the user's organisations, their members and, for
// owners and administrators, the invitations. Everything the service sends
// is shown as text; nothing of it becomes a link.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { callCommand } from "../ipc/bridge";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { sessionStore } from "../session/session";
import { kWebPanelUrl } from "../settings";
import { memberDisplayName, orgErrorText, orgRoleLabel, type OrgUser } from "./accountFormat";

export interface OrgSummary {
  id: string;
  name: string | null;
  role: string | null;
  member_count: number | null;
}
interface OrgMember {
  id: string;
  role: string | null;
  user: OrgUser | null;
}
interface OrgInvite {
  id: string;
  email: string | null;
  role: string | null;
}

const canManage = (org: OrgSummary | undefined) => org?.role === "OWNER" || org?.role === "ADMIN";

function InviteForm({ orgId, sent }: { orgId: string; sent(): void }) {
  const [email, setEmail] = useState("");
  const [acknowledged, setAcknowledged] = useState(false);
  const [sending, setSending] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    setSending(true);
    setMessage(null);
    try {
      await callCommand("org_invite_create", { orgId, email: email.trim(), acknowledged });
      setMessage({ ok: true, text: "Davet gönderildi." });
      setEmail("");
      setAcknowledged(false);
      sent();
    } catch (e) {
      setMessage({ ok: false, text: orgErrorText(e) });
    } finally {
      setSending(false);
    }
  };
  return (
    <form className="org-invite-form" onSubmit={(e) => void submit(e)}>
      <label className="org-invite-form__field">
        E-posta
        <input type="email" required value={email} placeholder="ad.soyad@sirketiniz.com.tr" onChange={(e) => setEmail(e.target.value)} />
      </label>
      <label className="org-invite-form__ack">
        <input type="checkbox" checked={acknowledged} onChange={(e) => setAcknowledged(e.target.checked)} />
        Davet ettiğim kişiyi organizasyona eklenmesi konusunda aydınlattığımı ve eklemeye yetkili olduğumu onaylıyorum.
      </label>
      <button type="submit" className="settings__btn" disabled={sending || email.trim() === "" || !acknowledged}>
        {sending ? "Gönderiliyor…" : "Davet Gönder"}
      </button>
      {message && (
        <p className={`org-msg org-msg--${message.ok ? "ok" : "err"}`} role={message.ok ? "status" : "alert"}>
          {message.text}
        </p>
      )}
    </form>
  );
}

export function OrganizationView() {
  const session = useStore(sessionStore);
  const [orgs, setOrgs] = useState<OrgSummary[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [members, setMembers] = useState<OrgMember[]>([]);
  const [invites, setInvites] = useState<OrgInvite[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [loading, setLoading] = useState(false);

  const loadOrgs = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      const list = await callCommand<OrgSummary[]>("org_list");
      setOrgs(list);
      setLoadFailed(false);
      setSelectedId((chosen) => chosen ?? list[0]?.id ?? null);
    } catch (e) {
      setError(orgErrorText(e));
      setOrgs([]);
      setLoadFailed(true);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (session.logged_in) void loadOrgs();
  }, [session.logged_in, loadOrgs]);

  const selected = orgs?.find((o) => o.id === selectedId);
  const manage = canManage(selected);

  const loadDetails = useCallback(async () => {
    if (selectedId === null) return;
    setError(null);
    try {
      setMembers(await callCommand<OrgMember[]>("org_members", { orgId: selectedId }));
    } catch (e) {
      setMembers([]);
      setError(orgErrorText(e));
      return;
    }
    if (!manage) {
      setInvites([]);
      return;
    }
    setInvites(await callCommand<OrgInvite[]>("org_invites", { orgId: selectedId }).catch(() => []));
  }, [selectedId, manage]);

  useEffect(() => {
    if (session.logged_in) void loadDetails();
  }, [session.logged_in, loadDetails]);

  if (!session.logged_in) {
    return (
      <div className="org-view org-view--empty">
        <p>Organizasyon bilgileri için giriş yapın.</p>
        <button type="button" className="settings__btn" onClick={() => nav.openDialog("login")}>
          Giriş Yap
        </button>
      </div>
    );
  }
  if (loadFailed) {
    return (
      <div className="org-view org-view--empty">
        <p className="org-msg org-msg--err" role="alert">
          {error ?? "Organizasyon bilgileri alınamadı."}
        </p>
        <button type="button" className="settings__btn" onClick={() => void loadOrgs()}>
          Tekrar dene
        </button>
      </div>
    );
  }
  if (orgs !== null && orgs.length === 0) {
    return (
      <div className="org-view org-view--empty">
        <p>Henüz bir organizasyona üye değilsiniz.</p>
        <p>Organizasyon oluşturma ve katılma istekleri web panelinden yönetilir ({kWebPanelUrl}).</p>
      </div>
    );
  }
  const revoke = (inviteId: string) => {
    if (selectedId === null) return;
    // A failure changes nothing here and reaches the page's unhandled-failure hook.
    void callCommand("org_invite_revoke", { orgId: selectedId, inviteId }).then(loadDetails);
  };
  return (
    <div className="org-view">
      <section className="profile-card" aria-label="Organizasyon">
        <h2 className="profile-card__title">Organizasyon</h2>
        {orgs !== null && orgs.length > 1 && (
          <label className="org-picker">
            Organizasyon seçin
            <select value={selectedId ?? ""} onChange={(e) => setSelectedId(e.target.value)}>
              {orgs.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.name ?? o.id}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="profile-card__main">{selected?.name ?? (loading ? "Yükleniyor…" : "—")}</div>
        <div className="profile-card__sub">
          Rolünüz: {orgRoleLabel(selected?.role)}
          {typeof selected?.member_count === "number" && ` · ${selected.member_count} üye`}
        </div>
        {error !== null && (
          <p className="org-msg org-msg--err" role="alert">
            {error}
          </p>
        )}
      </section>
      <section className="profile-card" aria-label="Üyeler">
        <h2 className="profile-card__title">Üyeler</h2>
        {members.length === 0 ? (
          <p className="profile-card__sub">Üye listesi yüklenemedi veya boş.</p>
        ) : (
          <ul className="org-members">
            {members.map((m) => (
              <li key={m.id} className="org-members__row">
                <strong className="org-members__name">{memberDisplayName(m.user)}</strong>
                <div className="org-members__meta">
                  {m.user?.email ?? ""} · {orgRoleLabel(m.role)}
                </div>
              </li>
            ))}
          </ul>
        )}
      </section>
      {manage && selectedId !== null && (
        <section className="profile-card" aria-label="Davet Gönder">
          <h2 className="profile-card__title">Davet Gönder</h2>
          <InviteForm orgId={selectedId} sent={() => void loadDetails()} />
          {invites.length > 0 && (
            <>
              <h3 className="org-subtitle">Bekleyen davetler</h3>
              <ul className="org-invites">
                {invites.map((invite) => (
                  <li key={invite.id} className="org-invites__row">
                    {invite.email ?? "—"} · {orgRoleLabel(invite.role)}{" "}
                    <button type="button" className="settings__btn settings__btn--ghost" onClick={() => revoke(invite.id)}>
                      İptal
                    </button>
                  </li>
                ))}
              </ul>
            </>
          )}
        </section>
      )}
    </div>
  );
}

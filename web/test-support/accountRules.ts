// Mock answers of the profile and organisation views: a signed-in owner of
// two organisations, a certificate, and the last signatures of this computer.
import type { MockRule } from "./mockBackend";
import { kSignedIn } from "./signInRules";

export const kRestoredSession: MockRule = { cmd: "restore_session", answer: { ok: true, v: kSignedIn } };

// A certificate whose validity ends `days` days (and an hour) from now.
export const certEnding = (validTo: string): MockRule[] => [
  { cmd: "token_status", answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: true, cert_count: 1 } } },
  { cmd: "list_certificates", answer: { ok: true, v: [{ thumbprint: "ab12", subject_cn: "AYŞE YILMAZ", issuer_cn: "Kalvex Test Kök", valid_to: validTo }] } },
];
export const inDays = (days: number) => new Date(Date.now() + days * 86_400_000 + 3_600_000).toISOString();

export const kActivity: MockRule = {
  cmd: "profile_recent_activity",
  answer: {
    ok: true,
    v: [
      { ts: "2026-03-05T11:07:00Z", file: "sözleşme-ağustos.pdf", success: true, error: null, pades_level: "B-LT" },
      { ts: "2026-03-05T10:00:00Z", file: null, success: false, error: null, pades_level: null },
      { ts: "2026-03-04T09:30:00Z", file: "teklif.pdf", success: false, error: "PIN hatalı", pades_level: null },
    ],
  },
};

const org = (id: string, name: string | null, role: string, count: number | null) => ({ id, name, role, member_count: count });
export const kTwoOrgs: MockRule = {
  cmd: "org_list",
  answer: { ok: true, v: [org("org-1", "Kaya Hukuk Bürosu", "OWNER", 3), org("org-2", "Çağrı Danışmanlık", "ADMIN", null)] },
};
export const kMembers: MockRule = {
  cmd: "org_members",
  answer: {
    ok: true,
    v: [
      { id: "m1", role: "OWNER", user: { id: "u1", email: "ayse@ornek.com.tr", first_name: "Ayşe", last_name: "Yılmaz" } },
      { id: "m2", role: "DENETÇİ", user: { id: "u2", email: "sinan@ornek.com.tr", first_name: null, last_name: null } },
      { id: "m3", role: "MEMBER", user: null },
    ],
  },
};
export const kInvites: MockRule = {
  cmd: "org_invites",
  answer: { ok: true, v: [{ id: "i-1", email: "ozge@ornek.com.tr", role: "MEMBER", status: "PENDING", expires_at: null }] },
};

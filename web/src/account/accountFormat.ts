// Texts of the account screens: roles, member names, organisation errors
// and the dates of certificates, signatures and the trusted device.

const kRoleLabels: Record<string, string> = { OWNER: "Sahip", ADMIN: "Yönetici", MEMBER: "Üye" };

export function orgRoleLabel(role: string | null | undefined): string {
  if (role === null || role === undefined || role === "") return "—";
  return kRoleLabels[role] ?? role;
}

export interface OrgUser {
  id: string;
  email: string | null;
  first_name: string | null;
  last_name: string | null;
}

export function memberDisplayName(user: OrgUser | null | undefined): string {
  if (!user) return "—";
  const name = [user.first_name, user.last_name]
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" ")
    .trim();
  return name || user.email || user.id;
}

export const kOrgGenericError = "İşlem tamamlanamadı. Lütfen tekrar deneyin.";

export function orgErrorText(error: unknown): string {
  const message = (error as { message_tr?: unknown } | null)?.message_tr;
  return typeof message === "string" && message !== "" ? message : kOrgGenericError;
}

function parsed(value: string | null | undefined): Date | null {
  if (typeof value !== "string" || value === "") return null;
  const at = new Date(value);
  return Number.isNaN(at.getTime()) ? null : at;
}

const two = (n: number) => String(n).padStart(2, "0");

// "05.03.2026 14:07" in local time; empty for a missing or unreadable value.
export function formatDateTime(value: string | null | undefined): string {
  const at = parsed(value);
  if (!at) return "";
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

// Whole days from `now` until the date (negative once past); null when it is none.
export function daysUntil(value: string | null | undefined, now: number = Date.now()): number | null {
  const at = parsed(value);
  if (!at) return null;
  return Math.floor((at.getTime() - now) / 86_400_000);
}

// "5 Mart 2026"; a text that is not a date stays as it is.
export function longTurkishDate(value: string): string {
  const at = parsed(value);
  if (!at) return value;
  return new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "long", year: "numeric" }).format(at);
}

// The state of the signing token and its certificates, with the chosen one.
// Every screen that signs reads and refreshes this one store.
import { callCommand } from "../ipc/bridge";
import { createStore } from "../lib/store";

export interface TokenStatus {
  middleware_found: boolean;
  middleware: string | null;
  token_present: boolean;
  cert_count: number;
}

export interface CertDto {
  thumbprint: string;
  subject_cn: string;
  issuer_cn: string;
  subject: string;
  issuer: string;
  valid_from: string;
  valid_to: string;
  ckaid_hex: string;
}

export interface TokenState {
  phase: "idle" | "loading" | "ready" | "error";
  status: TokenStatus | null;
  certs: CertDto[];
  selectedThumbprint: string | null;
  error: string | null;
}

export const initialTokenState: TokenState = {
  phase: "idle",
  status: null,
  certs: [],
  selectedThumbprint: null,
  error: null,
};

export const tokenStateStore = createStore<TokenState>(initialTokenState);

const kTokenUnreachable = "Karta erişilemedi. Cihazı kontrol edip yenileyin.";

const update = (changes: Partial<TokenState>) => tokenStateStore.set({ ...tokenStateStore.get(), ...changes });

export async function refreshToken(): Promise<void> {
  update({ phase: "loading", error: null });
  try {
    const status = await callCommand<TokenStatus>("token_status");
    if (!status?.token_present) {
      update({ phase: "ready", status, certs: [], selectedThumbprint: null });
      return;
    }
    const listed = await callCommand<CertDto[]>("list_certificates");
    const certs = Array.isArray(listed) ? listed : [];
    const kept = tokenStateStore.get().selectedThumbprint;
    const selected = certs.some((c) => c.thumbprint === kept) ? kept : (certs[0]?.thumbprint ?? null);
    update({ phase: "ready", status, certs, selectedThumbprint: selected });
  } catch (e) {
    const text = e instanceof Error ? e.message : typeof e === "string" ? e : "";
    update({ phase: "error", certs: [], selectedThumbprint: null, error: text || kTokenUnreachable });
  }
}

export function selectCertificate(thumbprint: string | null): void {
  if (tokenStateStore.get().selectedThumbprint !== thumbprint) update({ selectedThumbprint: thumbprint });
}

// A certificate's end of validity as dd.mm.yyyy in local time; "" when unreadable.
export function formatCertDate(text: string): string {
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return "";
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()}`;
}

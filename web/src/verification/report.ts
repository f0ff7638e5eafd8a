// The verification records as verify_document and verify_folder answer them.
// They come from files the user was sent, so every field is read as possibly
// missing or of another type; absent values arrive as null.

export type Verdict = "GECERLI" | "DOGRULANAMADI" | "GECERSIZ";
export type Tone = "valid" | "indeterminate" | "invalid" | "empty";

export interface TimestampInfo {
  gen_time?: string | null;
  policy_oid?: string | null;
  imprint_binds_signature?: boolean | null;
  imprint_algorithm_supported?: boolean | null;
  status?: string | null;
  poe_unix?: number | null;
}

export interface SignatureReport {
  kind?: string | null;
  verdict?: string | null;
  indication?: string | null;
  sub_indication?: string | null;
  level?: string | null;
  class?: string | null;
  signer_cn?: string | null;
  issuer_cn?: string | null;
  serial_masked?: string | null;
  trusted?: boolean | null;
  modified_after_signing?: boolean | null;
  post_sign_revision?: string | null;
  integrity_evaluated?: boolean | null;
  timestamp?: TimestampInfo | null;
  revocation_status?: string | null;
  note?: string | null;
}

export interface VerifyReport {
  signature_count?: number | null;
  signatures?: SignatureReport[] | null;
  note?: string | null;
}

export interface VerifyDto {
  path: string;
  file_name: string;
  report: VerifyReport;
}

export interface BulkVerifyEntry {
  file_name?: string | null;
  verdict?: string | null;
  signature_count?: number | null;
  note?: string | null;
  report?: VerifyReport | null;
}

export interface BulkVerifyResult {
  dir_name?: string | null;
  entries?: BulkVerifyEntry[] | null;
}

// A text field, or null when it is missing, empty or not a text.
export function textOf(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

export function signaturesOf(report: VerifyReport | null | undefined): SignatureReport[] {
  const list = report?.signatures;
  return Array.isArray(list) ? list.filter((s): s is SignatureReport => typeof s === "object" && s !== null) : [];
}

export function isDocTimestamp(entry: SignatureReport): boolean {
  return entry.kind === "DocTimeStamp";
}

export function countOf(value: unknown): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : 0;
}

const kTones: Record<Verdict, Tone> = { GECERLI: "valid", DOGRULANAMADI: "indeterminate", GECERSIZ: "invalid" };

// An unknown verdict has no tone: it is never drawn as any result.
export function verdictTone(verdict: unknown): Tone | null {
  return typeof verdict === "string" && Object.hasOwn(kTones, verdict) ? kTones[verdict as Verdict] : null;
}

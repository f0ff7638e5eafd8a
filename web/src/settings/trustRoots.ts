// The trust-root records as the native trust-root commands answer them, read
// defensively, and the two forms of a fingerprint.

export interface TrustRoot {
  subject_cn: string;
  issuer_cn: string | null;
  not_after: string | null;
  sha256: string;
  file_name: string | null;
}

export interface TrustRootList {
  embedded: TrustRoot[];
  extra: TrustRoot[];
  extra_dir: string | null;
}

export interface TrustRootPreview {
  subject_cn: string;
  issuer_cn: string | null;
  not_after: string | null;
  sha256: string;
  der_b64: string;
  already_trusted: boolean;
}

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

function rootOf(value: unknown): TrustRoot | null {
  const v = value as Record<string, unknown> | null;
  if (typeof v !== "object" || v === null || typeof v.sha256 !== "string") return null;
  return {
    subject_cn: typeof v.subject_cn === "string" ? v.subject_cn : "",
    issuer_cn: text(v.issuer_cn),
    not_after: text(v.not_after),
    sha256: v.sha256,
    file_name: text(v.file_name),
  };
}

const rootsOf = (value: unknown): TrustRoot[] =>
  Array.isArray(value) ? value.map(rootOf).filter((r): r is TrustRoot => r !== null) : [];

export function trustRootListOf(value: unknown): TrustRootList | null {
  const v = value as Record<string, unknown> | null;
  if (typeof v !== "object" || v === null || !Array.isArray(v.embedded) || !Array.isArray(v.extra)) return null;
  return { embedded: rootsOf(v.embedded), extra: rootsOf(v.extra), extra_dir: text(v.extra_dir) };
}

export function trustRootPreviewOf(value: unknown): TrustRootPreview | null {
  const root = rootOf(value);
  const v = value as Record<string, unknown>;
  if (root === null || typeof v.der_b64 !== "string") return null;
  const { file_name: _, ...fields } = root;
  return { ...fields, der_b64: v.der_b64, already_trusted: v.already_trusted === true };
}

// AB:CD:… in upper case.
export function fingerprintDisplay(sha256: string): string {
  return (sha256.toUpperCase().match(/.{1,2}/g) ?? []).join(":");
}

export function fingerprintShort(sha256: string): string {
  return `${sha256.slice(0, 16)}…`;
}

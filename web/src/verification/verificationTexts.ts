// The one Turkish wording of verification results, shared by the signatures
// panel, the detail window and the report cards. Pure functions: the page
// computes no verdict, it only words what the report says.
import {
  countOf,
  isDocTimestamp,
  signaturesOf,
  textOf,
  type BulkVerifyEntry,
  type SignatureReport,
  type Verdict,
  type VerifyReport,
} from "./report";

const kVerdictTexts: Record<string, string> = {
  GECERLI: "Geçerli",
  DOGRULANAMADI: "Doğrulanamadı",
  GECERSIZ: "Geçersiz",
};
const kLevelTexts: Record<string, string> = {
  "B-B": "Temel (B-B)",
  "B-T": "Zaman damgalı (B-T)",
  "B-LT": "Uzun dönem (B-LT)",
  "B-LTA": "Arşiv (B-LTA)",
};
const kClassTexts: Record<string, string> = {
  SES: "Basit Elektronik İmza (SES)",
  QUALIFIED_CANDIDATE: "Nitelikli/Güvenli İmza adayı (doğrulanması gerekir)",
};
const kRevocationRows: Record<string, string> = {
  GOOD: "Geçerli (gömülü CRL ile doğrulandı)",
  REVOKED: "İptal edilmiş (imza anında)",
  REVOKED_AFTER_POE: "İmzadan sonra iptal edildi (imza anında geçerliydi)",
  UNKNOWN: "Denetlenemedi (materyal doğrulanamadı)",
};

function lookup(table: Record<string, string>, code: unknown): string | null {
  return typeof code === "string" && Object.hasOwn(table, code) ? table[code]! : null;
}

export const verdictText = (code: unknown) => lookup(kVerdictTexts, code);
export const levelText = (code: unknown) => lookup(kLevelTexts, code);
export const classText = (code: unknown) => lookup(kClassTexts, code);

export const kUnknownName = "Bilinmiyor";
export const kTimestampAuthority = "Zaman Damgası Makamı";
export const kDocTimestampLabel = "Belge Zaman Damgası";
export const kNoSignatureText = "Bu belgede dijital imza bulunamadı.";
export const kUnevaluatedNote =
  "Bu imzanın kriptografisi bu sürümde doğrulanmadı; imzalayan bilgisi yalnızca sertifikadan okundu.";

// Fourteen leading digits are a UTC instant shown in the computer's zone.
// Date arithmetic rolls 30 February over to March, so the components are read
// back and a text whose digits make no such instant is shown as it came.
export function timestampTimeText(genTime: unknown): string {
  const text = typeof genTime === "string" ? genTime.trim() : "";
  const digits = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})/.exec(text);
  if (!digits) return text;
  const [year, month, day, hour, minute, second] = digits.slice(1).map(Number) as [number, number, number, number, number, number];
  const instant = new Date(0);
  instant.setUTCFullYear(year, month - 1, day);
  instant.setUTCHours(hour, minute, second, 0);
  const readBack = [
    instant.getUTCFullYear(),
    instant.getUTCMonth() + 1,
    instant.getUTCDate(),
    instant.getUTCHours(),
    instant.getUTCMinutes(),
    instant.getUTCSeconds(),
  ];
  if (readBack.some((value, i) => value !== [year, month, day, hour, minute, second][i])) return text;
  return new Intl.DateTimeFormat("tr-TR", { dateStyle: "medium", timeStyle: "short" }).format(instant);
}

export function timestampRowText(entry: SignatureReport): string | null {
  const ts = entry.timestamp;
  if (typeof ts !== "object" || ts === null) return null;
  const binding = ts.imprint_binds_signature === true ? " (imzaya bağlı)" : " (imzaya bağlanmadı)";
  return timestampTimeText(ts.gen_time) + binding;
}

export function trustLine(entry: SignatureReport): string {
  if (entry.trusted === true) return "Güvenilen kök doğrulandı";
  if (entry.sub_indication === "NO_CERTIFICATE_CHAIN_FOUND") return "Güvenilen köke ulaşılamadı (test/harici sertifika olabilir)";
  return "Sertifika zinciri doğrulanamadı";
}

export type CheckTone = "ok" | "warn" | "neutral";
export interface CheckLine {
  text: string;
  tone: CheckTone;
}

// A signature whose integrity was not stated as checked counts as unchecked.
function integrityChecked(entry: SignatureReport): boolean {
  return entry.integrity_evaluated === true;
}

function integrityTone(entry: SignatureReport): CheckTone {
  if (!integrityChecked(entry)) return "neutral";
  if (
    entry.sub_indication === "HASH_FAILURE" ||
    entry.modified_after_signing === true ||
    entry.post_sign_revision === "UNMANAGED_CHANGE"
  ) {
    return "warn";
  }
  return entry.post_sign_revision === "LTV_REVISION" ? "neutral" : "ok";
}

function integrityText(entry: SignatureReport): string {
  if (!integrityChecked(entry)) return "İmza bütünlüğü bu sürümde denetlenmedi (kriptografik doğrulama yapılmadı)";
  if (entry.sub_indication === "HASH_FAILURE") return "Belge imzalandıktan sonra değiştirilmiş (bütünlük bozuk)";
  if (entry.modified_after_signing === true) return "İmzadan sonra belgeye içerik eklenmiş (imza dışı değişiklik)";
  if (entry.post_sign_revision === "LTV_REVISION") {
    return "İmza kapsamı dışında ek bir revizyon eklenmiş (uzun dönem doğrulama verisi olabilir); bu bölüm ayrıca denetlenmedi, görüntüleyici imza dışı içerik gösterebilir";
  }
  return "Belge imzalandığı andaki halinde, değiştirilmemiş";
}

export function integrityLine(entry: SignatureReport): CheckLine {
  return { text: integrityText(entry), tone: integrityTone(entry) };
}

export function revocationRow(entry: SignatureReport): string | null {
  return lookup(kRevocationRows, entry.revocation_status);
}

export function revocationCaveat(entry: SignatureReport): string | null {
  const settled = ["GOOD", "REVOKED", "REVOKED_AFTER_POE"];
  return settled.includes(String(entry.revocation_status))
    ? null
    : "İptal durumu (OCSP/CRL) çevrimdışı doğrulamada denetlenmedi.";
}

export function overallVerdict(report: VerifyReport | null | undefined): Verdict | null {
  const verdicts = new Set(signaturesOf(report).map((s) => s.verdict));
  return (["GECERSIZ", "DOGRULANAMADI", "GECERLI"] as const).find((v) => verdicts.has(v)) ?? null;
}

export function signatureCountSummary(report: VerifyReport | null | undefined): string {
  const entries = signaturesOf(report);
  const stamps = entries.filter(isDocTimestamp).length;
  const signatures = entries.length - stamps;
  const parts = [];
  if (signatures > 0) parts.push(`${signatures} imza`);
  if (stamps > 0) parts.push(`${stamps} belge zaman damgası`);
  return parts.join(" · ");
}

export interface InfoRow {
  label: string;
  value: string;
  mono: boolean;
}

export function signerTitle(entry: SignatureReport): string {
  return textOf(entry.signer_cn) ?? (isDocTimestamp(entry) ? kTimestampAuthority : kUnknownName);
}

// The rows of one entry. The node shows a missing serial as "Bilinmiyor" in
// monospace, the report card as "—" in the ordinary font.
function infoRows(entry: SignatureReport, missingSerial: "node" | "card"): InfoRow[] {
  const row = (label: string, value: string, mono = false): InfoRow => ({ label, value, mono });
  const issuer = row("ESHS / Veren", textOf(entry.issuer_cn) ?? kUnknownName);
  const rows: InfoRow[] = [];
  if (isDocTimestamp(entry)) {
    rows.push(row(kTimestampAuthority, signerTitle(entry)), issuer);
  } else {
    const serial = textOf(entry.serial_masked);
    rows.push(row("İmzalayan", signerTitle(entry)), issuer);
    if (serial !== null) rows.push(row("Sertifika seri no", serial, true));
    else if (missingSerial === "node") rows.push(row("Sertifika seri no", kUnknownName, true));
    else rows.push(row("Sertifika seri no", "—"));
    const kind = classText(entry.class);
    if (kind !== null) rows.push(row("İmza türü", kind));
  }
  const level = levelText(entry.level);
  if (integrityChecked(entry) && level !== null) rows.push(row("İmza seviyesi", level));
  const stamp = timestampRowText(entry);
  if (stamp !== null) rows.push(row("Zaman damgası", stamp));
  const revocation = revocationRow(entry);
  if (revocation !== null) rows.push(row("İptal durumu", revocation));
  return rows;
}

export interface SignatureNode {
  index: number;
  kind: "timestamp" | "signature";
  title: string;
  chip: string | null;
  timeLabel: string | null;
  verdict: unknown;
  rows: InfoRow[];
  checks: [CheckLine, CheckLine];
  notes: string[];
}

export function buildSignatureNode(entry: SignatureReport, index: number): SignatureNode {
  const timestamp = isDocTimestamp(entry);
  const notes: string[] = [];
  if (!integrityChecked(entry)) notes.push(kUnevaluatedNote);
  const note = textOf(entry.note);
  if (note !== null) notes.push(note);
  const caveat = revocationCaveat(entry);
  if (caveat !== null) notes.push(caveat);
  const ts = entry.timestamp;
  return {
    index,
    kind: timestamp ? "timestamp" : "signature",
    title: signerTitle(entry),
    chip: timestamp ? kDocTimestampLabel : classText(entry.class),
    timeLabel: typeof ts === "object" && ts !== null ? timestampTimeText(ts.gen_time) : null,
    verdict: entry.verdict,
    rows: infoRows(entry, "node"),
    checks: [{ text: trustLine(entry), tone: entry.trusted === true ? "ok" : "neutral" }, integrityLine(entry)],
    notes,
  };
}

export function buildSignatureNodes(report: VerifyReport | null | undefined): SignatureNode[] {
  return signaturesOf(report).map(buildSignatureNode);
}

export interface ReportCardModel {
  label: string; // the section's accessible name
  timestamp: boolean;
  title: string;
  verdict: unknown;
  unevaluated: boolean;
  rows: InfoRow[];
  checks: [CheckLine, CheckLine];
  note: string | null;
  caveat: string | null;
}

export function buildReportCard(entry: SignatureReport, index: number): ReportCardModel {
  const timestamp = isDocTimestamp(entry);
  const verdict = verdictText(entry.verdict);
  return {
    label: `${timestamp ? kDocTimestampLabel : "İmza"} ${index + 1}${verdict === null ? "" : `: ${verdict}`}`,
    timestamp,
    title: signerTitle(entry),
    verdict: entry.verdict,
    unevaluated: !integrityChecked(entry),
    rows: infoRows(entry, "card"),
    checks: [{ text: trustLine(entry), tone: entry.trusted === true ? "ok" : "warn" }, integrityLine(entry)],
    note: textOf(entry.note),
    caveat: revocationCaveat(entry),
  };
}

export interface FolderCounts {
  entries: number;
  valid: number;
  indeterminate: number;
  invalid: number;
  none: number;
}

export function folderCounts(entries: BulkVerifyEntry[]): FolderCounts {
  const count = (verdict: string) => entries.filter((e) => e.verdict === verdict).length;
  return {
    entries: entries.length,
    valid: count("GECERLI"),
    indeterminate: count("DOGRULANAMADI"),
    invalid: count("GECERSIZ"),
    none: count("YOK"),
  };
}

export function folderSummaryText(c: FolderCounts): string {
  return `${c.entries} dosya tarandı · ${c.valid} geçerli · ${c.indeterminate} doğrulanamadı · ${c.invalid} geçersiz · ${c.none} imzasız`;
}

export function reportHasNoSignature(report: VerifyReport | null | undefined): boolean {
  return countOf(report?.signature_count) === 0;
}

// Verification answers written as verify_document and verify_folder give
// them: every field present, in the native side's order, absent values null.
import type { BulkVerifyEntry, SignatureReport, TimestampInfo, VerifyReport } from "../src/verification/report";

export function timestampInfo(changes: Partial<TimestampInfo> = {}): TimestampInfo {
  return {
    gen_time: "20240315093000Z",
    policy_oid: "2.16.792.1.2.1.1.5.7.3.1",
    imprint_binds_signature: true,
    imprint_algorithm_supported: true,
    status: "TRUSTED",
    poe_unix: 1710495000,
    ...changes,
  };
}

export function signature(changes: Partial<SignatureReport> = {}): SignatureReport {
  return {
    kind: "Approval",
    verdict: "GECERLI",
    indication: "TOTAL_PASSED",
    sub_indication: "NONE",
    level: "B-T",
    class: "QUALIFIED_CANDIDATE",
    signer_cn: "Ayşe Yılmaz",
    issuer_cn: "Test Nitelikli ESHS",
    serial_masked: "3A:F1:**:**:9C",
    trusted: true,
    modified_after_signing: false,
    post_sign_revision: "NONE",
    integrity_evaluated: true,
    timestamp: timestampInfo(),
    revocation_status: "GOOD",
    note: null,
    ...changes,
  };
}

export const indeterminate = (changes: Partial<SignatureReport> = {}) =>
  signature({
    verdict: "DOGRULANAMADI",
    indication: "INDETERMINATE",
    sub_indication: "NO_CERTIFICATE_CHAIN_FOUND",
    trusted: false,
    revocation_status: "NOT_CHECKED",
    ...changes,
  });

export const invalid = (changes: Partial<SignatureReport> = {}) =>
  signature({
    verdict: "GECERSIZ",
    indication: "TOTAL_FAILED",
    sub_indication: "HASH_FAILURE",
    trusted: false,
    revocation_status: "NOT_CHECKED",
    note: "Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)",
    ...changes,
  });

export function docTimestamp(changes: Partial<SignatureReport> = {}): SignatureReport {
  return {
    kind: "DocTimeStamp",
    verdict: "GECERLI",
    indication: "TOTAL_PASSED",
    sub_indication: "NONE",
    level: "B-LTA",
    class: "SES",
    signer_cn: "Test Zaman Damgası",
    issuer_cn: "Test Kök ESHS",
    serial_masked: "",
    trusted: true,
    modified_after_signing: false,
    post_sign_revision: "NONE",
    integrity_evaluated: true,
    timestamp: null,
    revocation_status: "NOT_CHECKED",
    note: "Belge zaman damgası geçerli (güvenilen zaman damgası makamı)",
    ...changes,
  };
}

export function report(signatures: SignatureReport[], note: string | null = null): VerifyReport {
  return { signature_count: signatures.length, signatures, note };
}

export function verifyDto(path: string, body: VerifyReport) {
  return { path, file_name: path.slice(path.lastIndexOf("/") + 1), report: body };
}

// A folder entry as verify_folder builds it from its report: the worst
// verdict, and the report's note or else that of the first signature with it.
export function folderEntry(fileName: string, body: VerifyReport): BulkVerifyEntry {
  const list = body.signatures ?? [];
  const worst = (["GECERSIZ", "DOGRULANAMADI", "GECERLI"] as const).find((v) => list.some((s) => s.verdict === v));
  const note = body.note ?? (list.find((s) => s.verdict === worst)?.note ?? null);
  return { file_name: fileName, verdict: worst ?? "YOK", signature_count: list.length, note, report: body };
}

export const unreadableEntry = (fileName: string): BulkVerifyEntry =>
  folderEntry(fileName, report([], "Dosya okunamadı."));

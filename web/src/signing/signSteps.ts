// The progress steps of a signature with their labels, and the state of each
// row of the step list.
import type { SignatureLevel } from "../viewer/workspaceStore";

export const kSignSteps: readonly { step: string; label: string }[] = [
  { step: "document_check", label: "Belge kontrol ediliyor" },
  { step: "cert_revocation_check", label: "Sertifika ve iptal durumu kontrol ediliyor" },
  { step: "cert_revocation_partial", label: "İptal durumu doğrulanamadan imzalandı (zincir ve tarih doğrulandı)" },
  { step: "cert_revocation_skipped", label: "Sertifika kontrolü yapılmadan imzalandı" },
  { step: "pin_and_sign", label: "PIN kontrol ediliyor ve imza atılıyor" },
  { step: "timestamp", label: "Zaman damgası alınıyor" },
  { step: "saving", label: "Belge kaydediliyor" },
];

export type StepState = "pending" | "active" | "done" | "skipped";

const kSkippedSteps = ["cert_revocation_partial", "cert_revocation_skipped"];
export const isSkippedStep = (step: string): boolean => kSkippedSteps.includes(step);

export const stepLabel = (step: string): string => kSignSteps.find((s) => s.step === step)?.label ?? step;

// The steps an attempt at this level goes through; the two skipped-check
// steps appear only in place of the certificate check.
export function stepsForLevel(level: SignatureLevel): string[] {
  return kSignSteps
    .map((s) => s.step)
    .filter((step) => !isSkippedStep(step) && !(level === "B-B" && step === "timestamp"));
}

export function stepRows(steps: readonly string[], current: string | null, skipped: string | null) {
  const shown = steps.map((step) => (skipped !== null && step === "cert_revocation_check" ? skipped : step));
  const at = current === null ? -1 : shown.indexOf(current);
  return shown.map((step, i): { step: string; state: StepState } => {
    if (isSkippedStep(step)) return { step, state: "skipped" };
    if (at < 0 || i > at) return { step, state: "pending" };
    return { step, state: i < at ? "done" : "active" };
  });
}

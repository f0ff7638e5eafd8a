// The outcomes of `sign_pdf`, read field by field from its reply, and the
// signing state each one leads to.
import type { SigningState } from "./signingStore";

export type SignOutcome =
  | { status: "signed"; outputPath: string; achievedLevel: string; timestampDegraded: string | null }
  | { status: "cancelled" }
  | { status: "pin_incorrect"; remainingHint: number | null; finalTry: boolean; countLow: boolean }
  | { status: "final_try_confirm_required"; confirmed: boolean }
  | { status: "token_locked" }
  | { status: "cert_invalid"; message: string }
  | { status: "revocation_unavailable_confirm_required"; message: string; code: string; recentOverrides: number };

export const kSignFailedText = "İmzalama tamamlanamadı. Lütfen tekrar deneyin.";
const kCancelledText = "Kaydetme iptal edildi. Belge imzalanmadı.";
const kTokenLockedText = "PIN kilitlendi. Kartınızı kart yönetim yazılımıyla (PUK) açmanız gerekiyor.";

type Fields = Record<string, unknown>;
const text = (v: unknown) => (typeof v === "string" ? v : "");
const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : null);

// Null for a reply that is no outcome the page knows.
export function toSignOutcome(value: unknown): SignOutcome | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Fields;
  switch (v.status) {
    case "signed":
      if (typeof v.output_path !== "string" || v.output_path === "") return null;
      return {
        status: "signed",
        outputPath: v.output_path,
        achievedLevel: text(v.achieved_level),
        timestampDegraded: typeof v.timestamp_degraded === "string" ? v.timestamp_degraded : null,
      };
    case "cancelled":
    case "token_locked":
      return { status: v.status };
    case "pin_incorrect":
      return {
        status: "pin_incorrect",
        remainingHint: count(v.remaining_hint),
        finalTry: v.final_try === true,
        countLow: v.count_low === true,
      };
    case "final_try_confirm_required":
      return { status: "final_try_confirm_required", confirmed: v.confirmed === true };
    case "cert_invalid":
      return { status: "cert_invalid", message: text(v.message_tr) };
    case "revocation_unavailable_confirm_required":
      return {
        status: "revocation_unavailable_confirm_required",
        message: text(v.message_tr),
        code: text(v.code),
        recentOverrides: count(v.recent_override_count) ?? 0,
      };
    default:
      return null;
  }
}

// The text a failed call shows: its own when it has one.
export function signFailureText(reason: unknown): string {
  return typeof reason === "string" && reason.trim() !== "" ? reason : kSignFailedText;
}

const kNoConfirmations = {
  needsLockoutConfirm: false,
  needsRevocationConfirm: false,
  revocationQuestion: null,
  lockoutConfirmed: true,
};

// Both pending confirmations stay pending through the other confirmation's
// outcome, so one press of the dialog's button can give both.
export function signingChangesFor(state: SigningState, outcome: SignOutcome): Partial<SigningState> {
  const ended = { signing: false, currentStep: null };
  switch (outcome.status) {
    case "signed":
      return {
        ...ended,
        notice: {
          kind: "success",
          outputPath: outcome.outputPath,
          achievedLevel: outcome.achievedLevel,
          timestampDegraded: outcome.timestampDegraded,
        },
        lastOutputPath: outcome.outputPath,
        writtenPaths: state.writtenPaths.includes(outcome.outputPath)
          ? state.writtenPaths
          : [...state.writtenPaths, outcome.outputPath],
        needsLockoutConfirm: false,
        needsRevocationConfirm: false,
        revocationQuestion: null,
        pinModalOpen: false,
      };
    case "cancelled":
      return { ...ended, ...kNoConfirmations, notice: { kind: "info", message: kCancelledText } };
    case "pin_incorrect":
      return {
        ...ended,
        notice: {
          kind: "pin-incorrect",
          remainingHint: outcome.remainingHint,
          finalTry: outcome.finalTry,
          countLow: outcome.countLow,
        },
        needsLockoutConfirm: outcome.finalTry,
        lockoutConfirmed: true,
      };
    case "final_try_confirm_required":
      return {
        ...ended,
        notice: { kind: "lockout-precheck" },
        needsLockoutConfirm: true,
        lockoutConfirmed: outcome.confirmed,
      };
    case "token_locked":
      return { ...ended, ...kNoConfirmations, notice: { kind: "error", message: kTokenLockedText } };
    case "cert_invalid":
      return { ...ended, ...kNoConfirmations, notice: { kind: "error", message: outcome.message || kSignFailedText } };
    case "revocation_unavailable_confirm_required": {
      const question = {
        kind: "revocation-unavailable" as const,
        message: outcome.message,
        code: outcome.code,
        recentOverrides: outcome.recentOverrides,
      };
      return { ...ended, notice: question, needsRevocationConfirm: true, revocationQuestion: question };
    }
  }
}

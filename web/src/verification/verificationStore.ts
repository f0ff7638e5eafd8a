// What the signatures panel and the detail window show: the last verification
// of one path. beginVerification replaces the path, so an answer that arrives
// for another path than the current one is dropped.
import { callCommand } from "../ipc/bridge";
import { failureText } from "../lib/failureText";
import { baseName } from "../lib/fileName";
import { createStore } from "../lib/store";
import type { VerifyDto, VerifyReport } from "./report";

export type DetailTarget = number | "all";

export interface VerificationState {
  path: string | null;
  fileName: string | null;
  status: "idle" | "loading" | "ready" | "error";
  report: VerifyReport | null;
  error: string | null;
  detail: DetailTarget | null;
}

const kInitial: VerificationState = { path: null, fileName: null, status: "idle", report: null, error: null, detail: null };
const kNotVerifiedText = "Belge incelenemedi.";

export const verificationStore = createStore<VerificationState>(kInitial);

function update(change: (s: VerificationState) => VerificationState): void {
  verificationStore.set(change(verificationStore.get()));
}

export function beginVerification(path: string): void {
  update(() => ({ path, fileName: baseName(path), status: "loading", report: null, error: null, detail: null }));
}

export function finishVerification(path: string, report: VerifyReport): void {
  update((s) => (s.path === path ? { ...s, status: "ready", report, error: null } : s));
}

export function failVerification(path: string, message: string): void {
  update((s) => (s.path === path ? { ...s, status: "error", report: null, error: message } : s));
}

export function showSignatureDetail(target: DetailTarget): void {
  update((s) => (s.detail === target ? s : { ...s, detail: target }));
}

export function closeSignatureDetail(): void {
  update((s) => (s.detail === null ? s : { ...s, detail: null }));
}

export function resetVerification(): void {
  verificationStore.set(kInitial);
}

export function adoptVerification(path: string, report: VerifyReport): void {
  beginVerification(path);
  finishVerification(path, report);
}

export async function verifyOpenDocument(path: string): Promise<void> {
  beginVerification(path);
  try {
    const dto = await callCommand<VerifyDto | null>("verify_document", { path, originalPath: null });
    if (dto === null || typeof dto !== "object" || typeof dto.report !== "object" || dto.report === null) {
      failVerification(path, kNotVerifiedText);
    } else {
      finishVerification(path, dto.report);
    }
  } catch (reason) {
    failVerification(path, failureText(reason, kNotVerifiedText));
  }
}

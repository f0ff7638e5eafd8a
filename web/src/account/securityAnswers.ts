// The answers of the security commands, read before the page uses them. A
// reader gives null for an answer of another shape; `checked` turns that into
// a failure that is no text, so the page shows its own sentence for the call.
import { isRecord } from "../ipc/bridge";

export interface Prefs {
  desktop_session_days: number;
}
export interface DeviceStatus {
  trusted: boolean;
  expires_at: string | null;
}
export interface StepUpStart {
  method: string;
  masked_phone: string | null;
}

const isTextOrNull = (v: unknown): v is string | null => v === null || typeof v === "string";

export function prefsOf(v: unknown): Prefs | null {
  if (!isRecord(v)) return null;
  const days = v.desktop_session_days;
  return typeof days === "number" && Number.isSafeInteger(days) && days > 0 ? { desktop_session_days: days } : null;
}

export function deviceStatusOf(v: unknown): DeviceStatus | null {
  if (!isRecord(v) || typeof v.trusted !== "boolean" || !isTextOrNull(v.expires_at)) return null;
  return { trusted: v.trusted, expires_at: v.expires_at };
}

export function stepUpStartOf(v: unknown): StepUpStart | null {
  if (!isRecord(v) || typeof v.method !== "string" || !isTextOrNull(v.masked_phone)) return null;
  return { method: v.method, masked_phone: v.masked_phone };
}

export function stepUpTokenOf(v: unknown): string | null {
  return isRecord(v) && typeof v.step_up_token === "string" && v.step_up_token !== "" ? v.step_up_token : null;
}

export async function checked<T>(answer: Promise<unknown>, read: (v: unknown) => T | null): Promise<T> {
  const value = read(await answer);
  if (value === null) throw new Error("unexpected answer shape");
  return value;
}

// Mock answers of the security settings: a 7-day session, a trusted
// computer, a step-up that is asked for whenever the session is lengthened.
import type { MockRule } from "./mockBackend";

export const kStepUpText = "Süreyi uzatmak için doğrulama kodu gerekir.";
export const kStepUpToken = "stepup-Zx81-secret";
export const kStepUpCode = "482913";

export const prefs = (days: number): MockRule => ({
  cmd: "security_prefs_get",
  answer: { ok: true, v: { desktop_session_days: days, trusted_device: null } },
});
export const trusted = (expires_at: string | null): MockRule => ({
  cmd: "security_device_status",
  answer: { ok: true, v: { trusted: true, expires_at, device_id: "d-1" } },
});

export const kSecurityRules: MockRule[] = [
  prefs(7),
  trusted("2026-03-05T12:00:00Z"),
  { cmd: "security_prefs_set", when: { days: 30, stepUpToken: kStepUpToken }, answer: { ok: true, v: { desktop_session_days: 30, trusted_device: null } } },
  { cmd: "security_prefs_set", when: { days: 30 }, answer: { ok: false, v: kStepUpText } },
  { cmd: "security_prefs_set", when: { days: 365 }, answer: { ok: false, v: kStepUpText } },
  { cmd: "security_step_up_init", answer: { ok: true, v: { method: "phone_otp", masked_phone: "+90 5** *** ** 67" } } },
  { cmd: "security_step_up_verify", when: { code: kStepUpCode }, answer: { ok: true, v: { step_up_token: kStepUpToken } } },
  { cmd: "security_step_up_verify", answer: { ok: false, v: "Doğrulama kodu geçersiz veya süresi dolmuş." } },
  { cmd: "security_device_forget", answer: { ok: true, v: null } },
];

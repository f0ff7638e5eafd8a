import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import type { Challenge } from "./session";
import { countdownText, secondsUntil, TwoFactorForm } from "./TwoFactorForm";

const kNow = Date.parse("2026-03-01T10:00:00Z");
const challenge = (extra: Partial<Challenge> = {}): Challenge => ({
  challenge_token: "t-1",
  masked_phone: null,
  methods: ["phone_otp", "totp"],
  passkey_only: false,
  expires_at: null,
  ...extra,
});
const show = (c: Challenge) =>
  render(<TwoFactorForm challenge={c} verify={() => Promise.resolve()} cancel={() => undefined} />);
const tick = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const settle = () => act(async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
});
const resendButton = () => screen.getByRole("button", { name: /^Kodu tekrar gönder/ });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(kNow);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__KALVEX_MOCK__;
});

describe("TwoFactorForm", () => {
  test.each([
    [null, null],
    ["not a date", null],
    ["2026-03-01T10:01:01.900Z", 61],
    ["2026-03-01T09:00:00Z", 0],
  ])("seconds until %s: %s", (expiry, seconds) => {
    expect(secondsUntil(expiry, kNow)).toBe(seconds);
  });

  test.each([
    [61, "1:01"],
    [59, "0:59"],
    [247, "4:07"],
  ])("%s s read %s", (seconds, text) => expect(countdownText(seconds)).toBe(text));

  test("the countdown runs down to expired, which disables Doğrula until a new code is sent", async () => {
    recordCalls(() => ({ retry_after_seconds: null }));
    show(challenge({ expires_at: "2026-03-01T10:00:02Z" }));
    fireEvent.change(screen.getByLabelText("Doğrulama kodu"), { target: { value: "1234567" } });
    expect(screen.getByLabelText("Doğrulama kodu")).toHaveProperty("value", "123456");
    expect(screen.getByText("Kod geçerlilik süresi: 0:02")).toBeTruthy();
    tick(2000);
    expect(screen.getByText("Kodun süresi doldu. Yeni bir kod isteyin.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Doğrula" })).toHaveProperty("disabled", true);
    fireEvent.click(resendButton());
    await settle();
    expect(screen.getByRole("status").textContent).toBe("Yeni doğrulama kodu gönderildi.");
    expect(screen.queryByText(/Kod geçerlilik süresi|Kodun süresi doldu/)).toBeNull();
    expect(resendButton().textContent).toBe("Kodu tekrar gönder (60)");
    fireEvent.change(screen.getByLabelText("Doğrulama kodu"), { target: { value: "654321" } });
    expect(screen.getByRole("button", { name: "Doğrula" })).toHaveProperty("disabled", false);
  });

  test.each([
    ["an answer with 30", () => ({ retry_after_seconds: 30 }), 30, "Yeni doğrulama kodu gönderildi."],
    ["a failure", () => new Rejection({}), 60, "Yeni kod gönderilemedi."],
  ])("resend after %s cools down for %s s", async (_name, answer, seconds, message) => {
    const sent = recordCalls(answer);
    show(challenge());
    fireEvent.click(resendButton());
    await settle();
    expect(sent[0]).toMatchObject({ cmd: "auth_resend_otp", args: { challengeToken: "t-1", method: "phone_otp" } });
    expect(screen.getByRole("status").textContent).toBe(message);
    expect(resendButton()).toHaveProperty("disabled", true);
    tick((seconds - 1) * 1000);
    expect(resendButton().textContent).toBe("Kodu tekrar gönder (1)");
    tick(1000);
    expect(resendButton()).toHaveProperty("disabled", false);
  });

  test("one method shows no choice; totp shows no resend; passkey only shows the notice", () => {
    const { unmount } = show(challenge({ methods: ["totp"] }));
    expect(screen.queryByLabelText("Yöntem")).toBeNull();
    expect(screen.queryByRole("button", { name: /Kodu tekrar gönder/ })).toBeNull();
    unmount();
    show(challenge({ passkey_only: true }));
    expect(screen.queryByLabelText("Doğrulama kodu")).toBeNull();
    expect(screen.getByRole("button", { name: "Kapat" })).toBeTruthy();
  });
});

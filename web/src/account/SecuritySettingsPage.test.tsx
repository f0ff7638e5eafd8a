import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { SecuritySettingsPage } from "./SecuritySettingsPage";

const settle = () =>
  act(async () => {
    for (let i = 0; i < 6; i += 1) await Promise.resolve();
  });

const kTrusted = { trusted: true, expires_at: null, device_id: "d-1" };
const kUntrusted = { trusted: false, expires_at: null, device_id: null };

// The device part's text after the forget button, "Evet, unut" and the
// service's answers: each way the forget can end.
describe("forgetting this computer", () => {
  test.each([
    ["forgotten", null, kUntrusted, "Bu bilgisayar unutuldu.", false],
    ["failed", new Rejection("x"), kTrusted, "Bu bilgisayar unutulamadı. Lütfen tekrar deneyin.", true],
  ])("%s", async (_name, forgetAnswer, statusAfter, text, offeredAgain) => {
    let statusCalls = 0;
    const calls = recordCalls((call) => {
      if (call.cmd === "security_prefs_get") return { desktop_session_days: 7, trusted_device: null };
      if (call.cmd === "security_device_status") return statusCalls++ === 0 ? kTrusted : statusAfter;
      if (call.cmd === "security_device_forget") return forgetAnswer;
      return null;
    });
    render(<SecuritySettingsPage />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Bu bilgisayarı unut" }));
    expect(screen.getByText("Emin misiniz?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
    expect(screen.queryByText("Emin misiniz?")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Bu bilgisayarı unut" }));
    fireEvent.click(screen.getByRole("button", { name: "Evet, unut" }));
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Bu bilgisayarı unut" }) !== null).toBe(offeredAgain);
    expect(calls.filter((c) => c.cmd === "security_device_forget")).toHaveLength(1);
  });
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { kStepUpRequiredText, SecuritySettingsPage } from "./SecuritySettingsPage";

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

// Each row: the command whose answer has the wrong shape, that answer, how the
// page gets to the call and the sentence it shows for a failed call.
describe("an answer of the wrong shape fails the call", () => {
  const shorten = () => fireEvent.click(screen.getByLabelText("7 gün"));
  const lengthen = () => fireEvent.click(screen.getByLabelText("90 gün"));
  const verifyCode = async () => {
    lengthen();
    await settle();
    fireEvent.change(screen.getByLabelText("Doğrulama kodu"), { target: { value: "123456" } });
    fireEvent.click(screen.getByRole("button", { name: "Doğrula" }));
  };
  const nothing = () => undefined;
  test.each([
    ["security_prefs_get", null, nothing, "Oturum süresi ayarı alınamadı."],
    ["security_prefs_get", [30], nothing, "Oturum süresi ayarı alınamadı."],
    ["security_prefs_get", { desktop_session_days: "30" }, nothing, "Oturum süresi ayarı alınamadı."],
    ["security_prefs_get", { desktop_session_days: 1.5 }, nothing, "Oturum süresi ayarı alınamadı."],
    ["security_device_status", { trusted: "true", expires_at: null }, nothing, "Cihaz durumu alınamadı."],
    ["security_device_status", { trusted: true, expires_at: 5 }, nothing, "Cihaz durumu alınamadı."],
    ["security_prefs_set", {}, shorten, "Oturum süresi güncellenemedi."],
    ["security_step_up_init", "sent", lengthen, "Doğrulama başlatılamadı."],
    ["security_step_up_init", { method: "phone_otp", masked_phone: 5 }, lengthen, "Doğrulama başlatılamadı."],
    ["security_step_up_verify", { step_up_token: "" }, verifyCode, "Doğrulama tamamlanamadı."],
    ["security_step_up_verify", { token: "t-1" }, verifyCode, "Doğrulama tamamlanamadı."],
  ])("%s answered %j", async (command, wrong, reach, text) => {
    const calls = recordCalls((call) => {
      if (call.cmd === command) return wrong;
      if (call.cmd === "security_prefs_get") return { desktop_session_days: 30 };
      if (call.cmd === "security_device_status") return kTrusted;
      if (call.cmd === "security_step_up_init") return { method: "phone_otp", masked_phone: "+90 5** *** ** 67" };
      if (call.cmd === "security_step_up_verify") return { step_up_token: "t-1" };
      if (call.cmd === "security_prefs_set") {
        const days = call.args.days as number;
        return days > 30 && call.args.stepUpToken === undefined ? new Rejection(kStepUpRequiredText) : { desktop_session_days: days };
      }
      return null;
    });
    render(<SecuritySettingsPage />);
    await settle();
    await reach();
    await settle();
    expect(screen.getByText(text)).toBeTruthy();
    expect(calls.some((c) => c.args.stepUpToken !== undefined)).toBe(false);
  });
});

import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { formatCertDate, initialTokenState, refreshToken, tokenStateStore, type TokenState } from "./tokenState";

const cert = (thumbprint: string) => ({
  thumbprint,
  subject_cn: "AYŞE YILMAZ",
  issuer_cn: "Kök",
  subject: "CN=AYŞE YILMAZ",
  issuer: "CN=Kök",
  valid_from: "2025-05-04T12:00:00Z",
  valid_to: "2027-05-04T12:00:00Z",
  ckaid_hex: "01",
});
const kPresent = { middleware_found: true, middleware: "AKİS", token_present: true, cert_count: 2 };
const kAbsent = { ...kPresent, token_present: false, cert_count: 0 };

beforeEach(() => tokenStateStore.set(initialTokenState));
afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("refreshToken", () => {
  const before: TokenState = { ...initialTokenState, phase: "ready", status: kPresent, certs: [cert("b")], selectedThumbprint: "b" };
  test.each([
    ["the selection is kept when listed", [cert("a"), cert("b")], kPresent, { phase: "ready", selectedThumbprint: "b" }],
    ["else the first certificate", [cert("a"), cert("c")], kPresent, { phase: "ready", selectedThumbprint: "a" }],
    ["an empty list selects none", [], kPresent, { phase: "ready", selectedThumbprint: null, certs: [] }],
    ["no token ends ready without certificates", [cert("a")], kAbsent, { phase: "ready", status: kAbsent, selectedThumbprint: null, certs: [] }],
    ["a text failure", new Rejection("Sürücü yanıt vermiyor."), kPresent, { phase: "error", error: "Sürücü yanıt vermiyor.", certs: [], status: kPresent }],
    ["an empty failure", new Rejection(""), kPresent, { phase: "error", error: "Karta erişilemedi. Cihazı kontrol edip yenileyin." }],
  ])("%s", async (_name, certs, status, expected) => {
    tokenStateStore.set(before);
    const sent = recordCalls((call) => (call.cmd === "token_status" ? status : certs));
    const running = refreshToken();
    expect(tokenStateStore.get()).toMatchObject({ phase: "loading", error: null, selectedThumbprint: "b" });
    await running;
    expect(tokenStateStore.get()).toMatchObject(expected);
    expect(sent.map((c) => c.cmd)).toEqual(status.token_present ? ["token_status", "list_certificates"] : ["token_status"]);
  });

  test("a failed status keeps the earlier status", async () => {
    tokenStateStore.set({ ...initialTokenState, status: kAbsent });
    recordCalls(() => new Rejection({}));
    await refreshToken();
    expect(tokenStateStore.get()).toMatchObject({ phase: "error", status: kAbsent, error: "Karta erişilemedi. Cihazı kontrol edip yenileyin." });
  });
});

// Runs `body` with the process's local time in `zone`, then restores the zone it had.
function inTimeZone(zone: string, body: () => void) {
  const before = process.env.TZ;
  process.env.TZ = zone;
  try {
    body();
  } finally {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  }
}

// The native side sends UTC with "Z"; the day shown is the local one, which
// at Istanbul (+03:00) turns three hours before midnight UTC.
test.each([
  ["2027-05-04T12:00:00Z", "04.05.2027", "04.05.2027"],
  ["2027-05-04T20:59:59Z", "04.05.2027", "04.05.2027"],
  ["2027-05-04T21:00:00Z", "04.05.2027", "05.05.2027"],
  ["2030-12-31T23:30:00Z", "31.12.2030", "01.01.2031"],
  ["2031-01-01T00:30:00Z", "01.01.2031", "01.01.2031"],
  ["tarih değil", "", ""],
])("formatCertDate(%s) is %s in UTC and %s at Istanbul", (text, utc, istanbul) => {
  inTimeZone("UTC", () => expect(formatCertDate(text)).toBe(utc));
  inTimeZone("Europe/Istanbul", () => expect(formatCertDate(text)).toBe(istanbul));
});

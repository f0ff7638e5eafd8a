import { afterEach, describe, expect, test } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { cutText, reportClientError, reportFromValue } from "./clientReport";
import { overlayPriority } from "./overlayPriority";

afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("report texts", () => {
  test.each([
    [8000, 8000],
    [8001, 8003],
  ])("a text of %i characters is sent with %i", (length, sent) => {
    const text = "x".repeat(length);
    expect(cutText(text)).toHaveLength(sent);
    expect(cutText(cutText(text))).toBe(cutText(text));
  });

  const circular: Record<string, unknown> = {};
  circular.self = circular;
  test.each([
    ["an error", new TypeError("bozuk"), "TypeError: bozuk", true],
    ["a text", "düz metin", "düz metin", false],
    ["a record", { code: 7 }, '{"code":7}', false],
    ["undefined, which JSON gives nothing for", undefined, "undefined", false],
    ["a record whose JSON fails", circular, "[object Object]", false],
  ])("%s becomes a report", (_, value, message, hasStack) => {
    const report = reportFromValue(value);
    expect(report.message).toBe(message);
    expect(report.stack !== null).toBe(hasStack);
  });

  test("reportClientError cuts every text and sends the record", () => {
    const sent = recordCalls();
    reportClientError({ message: "m".repeat(9000), stack: null, url: "u".repeat(8001), line: 3, col: null });
    expect(sent[0]).toMatchObject({ cmd: "log_client_error", args: { stack: null, line: 3, col: null } });
    expect((sent[0]!.args.message as string).length).toBe(8003);
    expect((sent[0]!.args.url as string).endsWith("...")).toBe(true);
  });
});

test.each([
  [[true, true, true, true], "onboarding"],
  [[false, true, true, true], "setup"],
  [[false, false, true, true], "telemetry"],
  [[false, false, false, true], "update"],
  [[false, false, false, false], null],
] as const)("overlayPriority %j gives %s", ([onboarding, setup, telemetry, update], expected) => {
  expect(overlayPriority(onboarding, setup, telemetry, update)).toBe(expected);
});

import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { recordCalls, type SentCall } from "../../test-support/wire";
import { installConsoleHook, reportFromErrorEvent } from "./errorHooks";

describe("console errors", () => {
  let sent: SentCall[];
  const printed: unknown[][] = [];
  const original = console.error;
  beforeAll(() => {
    sent = recordCalls();
    console.error = (...args: unknown[]) => printed.push(args);
    installConsoleHook();
  });
  afterAll(() => {
    console.error = original;
    delete window.__KALVEX_MOCK__;
  });

  test("the first 50 are printed and reported, the 51st only printed", () => {
    const error = new RangeError("taşma");
    console.error("ilk", error, { a: 1 });
    expect(sent[0]!.args).toMatchObject({ message: "console.error: ilk RangeError: taşma [object Object]" });
    expect(sent[0]!.args.stack).toContain("RangeError");
    for (let i = 2; i <= 51; i += 1) console.error(`hata ${i}`);
    expect(printed).toHaveLength(51);
    expect(sent.filter((c) => c.cmd === "log_client_error")).toHaveLength(50);
    expect(sent[49]!.args.message).toBe("console.error: hata 50");
  });
});

describe("window error events", () => {
  test.each([
    { name: "an event without error value or message", init: { message: "" }, message: "bilinmeyen hata", line: null, col: null },
    { name: "zero line and column", init: { message: "x", filename: "app.js", lineno: 0, colno: 0 }, message: "x", line: null, col: null },
    { name: "an error value", init: { error: new Error("patladı"), lineno: 12, colno: 4 }, message: "Error: patladı", line: 12, col: 4 },
  ])("$name", ({ init, message, line, col }) => {
    const report = reportFromErrorEvent(new ErrorEvent("error", init));
    expect(report).toMatchObject({ message, line, col });
  });
});


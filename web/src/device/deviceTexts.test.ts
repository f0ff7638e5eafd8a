import { describe, expect, test } from "vitest";
import type { TokenStatus } from "../signing/tokenState";
import { deviceDate, driverSummary } from "./deviceTexts";

const status = (middleware_found: boolean, middleware: string | null): TokenStatus => ({
  middleware_found,
  middleware,
  token_present: false,
  cert_count: 0,
});

describe("device view texts", () => {
  test.each([
    ["2027-05-04T12:00:00Z", "4 May 2027"],
    ["20270504", "20270504"],
    ["", ""],
  ])("the date %j shows as %j", (text, shown) => {
    expect(deviceDate(text)).toBe(shown);
  });

  test.each<[TokenStatus | null, string]>([
    [null, "Bulunamadı"],
    [status(false, "AKİS"), "Bulunamadı"],
    [status(true, "AKİS"), "AKİS"],
    [status(true, null), "Bulundu"],
    [status(true, ""), "Bulundu"],
  ])("the driver of %j reads %j", (given, shown) => {
    expect(driverSummary(given)).toBe(shown);
  });
});

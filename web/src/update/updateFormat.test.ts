import { describe, expect, test } from "vitest";
import { downloadPercent, formatMegabytes, formatReleaseDate } from "./updateFormat";

describe("update dialog figures", () => {
  test.each([
    [1_572_864, "1,5 MB"],
    [0, "0,0 MB"],
    [10_485_760, "10,0 MB"],
    [3_355_443, "3,2 MB"],
  ])("%d bytes show as %s", (bytes, shown) => {
    expect(formatMegabytes(bytes)).toBe(shown);
  });

  test.each([
    ["2025-03-07T10:00:00Z", "07.03.2025"],
    ["2025-03-07", "07.03.2025"],
    ["7 Mart 2025", "7 Mart 2025"],
    ["", ""],
  ])("the release date %j shows as %j", (text, shown) => {
    expect(formatReleaseDate(text)).toBe(shown);
  });

  test.each([
    [5_242_880, 10_485_760, 50],
    [100, null, null],
    [100, 0, null],
    [0, 10, 0],
    [15, 10, 100],
    [1, 3, 33],
  ])("%d of %s is %s percent", (downloaded, total, percent) => {
    expect(downloadPercent(downloaded, total)).toBe(percent);
  });
});

import { beforeEach, describe, expect, test } from "vitest";
import { kRecentFilesKey, parseRecentFiles, recentFiles, recentFilesStore } from "./recentFiles";

describe("reading the stored list", () => {
  test.each([
    ["nothing stored", null, []],
    ["not JSON", "[oops", []],
    ["not an array", '{"a":1}', []],
    ["non-text elements dropped", '["/a.pdf", 3, null, "/b.pdf"]', ["/a.pdf", "/b.pdf"]],
    ["the first eight kept", JSON.stringify(Array.from({ length: 10 }, (_, i) => `/${i}.pdf`)), Array.from({ length: 8 }, (_, i) => `/${i}.pdf`)],
  ])("%s", (_, stored, expected) => {
    expect(parseRecentFiles(stored)).toEqual(expected);
  });
});

describe("order", () => {
  beforeEach(() => recentFilesStore.set([]));

  test("newest first, a listed path moves to the front, a ninth drops the oldest, all written back", () => {
    for (let i = 1; i <= 8; i += 1) recentFiles.add(`/${i}.pdf`);
    recentFiles.add("/3.pdf");
    expect(recentFiles.list().slice(0, 2)).toEqual(["/3.pdf", "/8.pdf"]);
    recentFiles.add("/9.pdf");
    expect(recentFiles.list()).toHaveLength(8);
    expect(recentFiles.list()).not.toContain("/1.pdf");
    recentFiles.add("");
    expect(recentFiles.list()[0]).toBe("/9.pdf");
    expect(JSON.parse(localStorage.getItem(kRecentFilesKey) ?? "[]")).toEqual(recentFiles.list());
    recentFiles.remove("/9.pdf");
    recentFiles.clear();
    expect(recentFiles.list()).toEqual([]);
  });
});

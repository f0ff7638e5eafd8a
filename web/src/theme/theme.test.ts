import { afterEach, describe, expect, test, vi } from "vitest";
import { applyTheme, chooseTheme, kThemeKey, readThemeChoice, resolveTheme, themeStore, type ThemeChoice } from "./theme";

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

describe("theme choice", () => {
  test.each([
    ["system", "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["blue", "system"],
    ["", "system"],
  ])("the stored value %j reads as %s", (stored, expected) => {
    window.localStorage.setItem(kThemeKey, stored);
    expect(readThemeChoice()).toBe(expected);
  });

  test("a missing key and a throwing store read as system", () => {
    expect(readThemeChoice()).toBe("system");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readThemeChoice()).toBe("system");
  });

  test.each<[ThemeChoice, boolean | "throws", string]>([
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", true, "dark"],
    ["system", false, "light"],
    ["system", "throws", "light"],
  ])("%s with a dark system %s resolves to %s", (choice, dark, expected) => {
    const prefersDark = () => {
      if (dark === "throws") throw new Error("no media queries");
      return dark;
    };
    expect(resolveTheme(choice, prefersDark)).toBe(expected);
  });

  test("choosing writes the key, sets the root's attribute and notifies, also when the write fails", () => {
    const heard: ThemeChoice[] = [];
    const off = themeStore.subscribe(() => heard.push(themeStore.get()));
    chooseTheme("dark");
    expect(window.localStorage.getItem(kThemeKey)).toBe("dark");
    expect(document.documentElement.dataset.theme).toBe("dark");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    chooseTheme("light");
    expect(document.documentElement.dataset.theme).toBe("light");
    expect(heard).toEqual(["dark", "light"]);
    off();
  });

  test("where media queries are missing the system choice applies as light", () => {
    expect(window.matchMedia).toBeUndefined();
    applyTheme("system");
    expect(document.documentElement.dataset.theme).toBe("light");
  });
});

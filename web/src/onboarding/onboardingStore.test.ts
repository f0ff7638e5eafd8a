import { afterEach, describe, expect, test, vi } from "vitest";
import { finishOnboarding, kOnboardingSeenKey, onboardingSeen, onboardingStore, showOnboardingIfNotSeen } from "./onboardingStore";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  onboardingStore.set({ visible: false });
});

const throwingStore = (method: "getItem" | "setItem") =>
  vi.spyOn(Storage.prototype, method).mockImplementation(() => {
    throw new DOMException("denied", "SecurityError");
  });

describe("first-start tour", () => {
  test.each([
    ["1", true],
    ["true", false],
    ["", false],
    [null, false],
  ])("the stored value %j reads as seen %s", (stored, seen) => {
    if (stored !== null) localStorage.setItem(kOnboardingSeenKey, stored);
    expect(onboardingSeen()).toBe(seen);
    showOnboardingIfNotSeen();
    expect(onboardingStore.get().visible).toBe(!seen);
  });

  test("an unreadable store shows the tour; a failed write still closes it", () => {
    throwingStore("getItem");
    showOnboardingIfNotSeen();
    expect(onboardingStore.get().visible).toBe(true);
    throwingStore("setItem");
    finishOnboarding();
    expect(onboardingStore.get().visible).toBe(false);
  });

  test("finishing writes 1", () => {
    showOnboardingIfNotSeen();
    finishOnboarding();
    expect([localStorage.getItem(kOnboardingSeenKey), onboardingStore.get().visible]).toEqual(["1", false]);
  });
});

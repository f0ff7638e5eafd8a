import { describe, expect, test } from "vitest";
import { driverInstallSteps, nextStep, platformWarning, previousStep, type WizardStep } from "./wizardSteps";

describe("driver set-up wizard", () => {
  test.each<[WizardStep, string | null, WizardStep, WizardStep]>([
    // step, selection, forward, back
    [1, "kamusm", 2, 1],
    [1, "other", 3, 1],
    [2, "etugra", 3, 1],
    [3, "etugra", 3, 2],
    [3, "other", 3, 1],
  ])("step %d with %s goes forward to %d and back to %d", (step, selected, forward, back) => {
    expect([nextStep(step, selected), previousStep(step, selected)]).toEqual([forward, back]);
  });

  test.each([
    [{ os: "windows", arch: "x86_64" }, /64-bit paketini/],
    [{ os: "macos", arch: "aarch64" }, /Apple Silicon/],
    [{ os: "linux", arch: "x86_64" }, null],
    [{ os: "macos", arch: "x86_64" }, null],
  ])("the platform warning for %j", (platform, warning) => {
    const text = platformWarning(platform);
    if (warning === null) expect(text).toBeNull();
    else expect(text).toMatch(warning);
  });

  test("the linux wording names the package kinds and what to plug in", () => {
    const steps = driverInstallSteps("SafeNet Authentication Client (IDPrime)", { os: "linux", arch: "x86_64" });
    expect(steps[0]).toContain("SafeNet Authentication Client (IDPrime) kart yazılımının");
    expect(steps.slice(1, 3)).toEqual([
      "İndirilen kurulum paketini (.deb/.rpm ya da kurulum betiğini) çalıştırıp kurulumu tamamlayın.",
      "Kurulum bitince USB tokeninizi ya da kart okuyucunuzu bilgisayara takın.",
    ]);
  });
});

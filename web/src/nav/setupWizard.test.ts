import { expect, test } from "vitest";
import { setupWizard, setupWizardStore } from "./setupWizard";

test("showing keeps step and provider; hiding resets; advancing needs a provider on step 1", () => {
  setupWizard.show();
  expect(setupWizard.canAdvance()).toBe(false);
  setupWizard.selectProvider("akis");
  setupWizard.setStep(2);
  const before = setupWizardStore.get();
  setupWizard.show();
  expect(setupWizardStore.get()).toBe(before);
  expect(before).toEqual({ visible: true, step: 2, selectedEshs: "akis" });
  setupWizard.setStep(1);
  expect(setupWizard.canAdvance()).toBe(true);
  setupWizard.hide();
  setupWizard.show();
  expect(setupWizardStore.get()).toEqual({ visible: true, step: 1, selectedEshs: null });
  expect(setupWizard.canAdvance()).toBe(false);
});

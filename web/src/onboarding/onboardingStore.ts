// Whether the first-start tour is showing, and whether it was seen on this
// computer. Finishing it any way marks it seen; a failed write lets it show
// again at the next start.
import { readLocal, writeLocal } from "../lib/localStore";
import { createStore } from "../lib/store";

export const kOnboardingSeenKey = "vivu-vevar.onboarding-seen.v1";

export const onboardingStore = createStore<{ visible: boolean }>({ visible: false });

export const onboardingSeen = (): boolean => readLocal(kOnboardingSeenKey) === "1";

export function showOnboardingIfNotSeen(): void {
  if (!onboardingStore.get().visible && !onboardingSeen()) onboardingStore.set({ visible: true });
}

export function finishOnboarding(): void {
  writeLocal(kOnboardingSeenKey, "1");
  onboardingStore.set({ visible: false });
}

// Shows the tour at a first start and runs the driver check once it closes.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { onboardingStore, showOnboardingIfNotSeen } from "../onboarding/onboardingStore";
import { runDriverCheck } from "./startupChecks";

export function useOnboarding(): boolean {
  const { visible } = useStore(onboardingStore);
  useEffect(() => {
    showOnboardingIfNotSeen();
    let shown = onboardingStore.get().visible;
    return onboardingStore.subscribe(() => {
      const now = onboardingStore.get().visible;
      if (shown && !now) void runDriverCheck();
      shown = now;
    });
  }, []);
  return visible;
}

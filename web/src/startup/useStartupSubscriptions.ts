// The native menu's events, the set-up wizard event and the start-up checks.
import { useEffect } from "react";
import { listenEvent } from "../ipc/bridge";
import { dispatchMenuCommand } from "../nav/dispatchMenuCommand";
import { kNativeMenuEventIds } from "../nav/menuItems";
import { setupWizard } from "../nav/setupWizard";
import { onboardingSeen } from "../onboarding/onboardingStore";
import { refreshSession, restoreSession } from "../session/session";
import { runConsentCheck, runDriverCheck, runSilentUpdateCheck } from "./startupChecks";

const kUpdateCheckDelayMs = 1500;

export function useStartupSubscriptions(): void {
  useEffect(() => {
    let mounted = true;
    const unsubscribes: (() => void)[] = [];
    // A first start, with its tour, asks neither for consent nor for updates.
    const seenAtStart = onboardingSeen();
    const updateTimer = seenAtStart ? setTimeout(runSilentUpdateCheck, kUpdateCheckDelayMs) : undefined;
    const subscribe = async (event: string, handler: () => void) => {
      try {
        const off = await listenEvent(event, handler);
        if (mounted) unsubscribes.push(off);
        else off();
      } catch {
        // Without the subscription the event is simply not heard.
      }
    };
    (async () => {
      for (const id of kNativeMenuEventIds) {
        await subscribe(`menu:${id.replaceAll(".", "_")}`, () => dispatchMenuCommand(id));
      }
      void runDriverCheck();
      await subscribe("show-setup-wizard", setupWizard.show);
      await refreshSession();
      await restoreSession();
      if (seenAtStart) await runConsentCheck();
    })();
    return () => {
      mounted = false;
      clearTimeout(updateTimer);
      for (const off of unsubscribes) off();
    };
  }, []);
}

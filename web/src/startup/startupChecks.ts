// The start-up checks that may claim the user with an overlay.
import { callCommand } from "../ipc/bridge";
import { navigationStore, nav } from "../nav/navigation";
import { setupWizard, setupWizardStore } from "../nav/setupWizard";
import { onboardingStore } from "../onboarding/onboardingStore";
import { silentUpdateCheck } from "../update/updateStore";
import { overlayPriority } from "./overlayPriority";

const onboardingVisible = () => onboardingStore.get().visible;
const consentOpen = () => navigationStore.get().dialog.kind === "telemetry-consent";

interface DriverStatus {
  anyFound?: unknown;
  bitnessMismatch?: unknown;
}

export async function runDriverCheck(): Promise<void> {
  let status: DriverStatus;
  try {
    status = (await callCommand<DriverStatus>("driver_status")) ?? {};
  } catch {
    return;
  }
  if (status.anyFound === true && status.bitnessMismatch === false) return;
  if (overlayPriority(onboardingVisible(), true, consentOpen(), false) !== "setup") return;
  if (consentOpen()) nav.closeDialog();
  setupWizard.show();
}

export async function runConsentCheck(): Promise<void> {
  let status: unknown;
  try {
    status = await callCommand("telemetry_consent_status");
  } catch {
    return;
  }
  if (status !== "never_asked") return;
  if (overlayPriority(onboardingVisible(), setupWizardStore.get().visible, true, false) !== "telemetry") return;
  if (navigationStore.get().dialog.kind === "none") nav.openDialog("telemetry-consent");
}

// The quiet look for a new version, when no other overlay claims the user.
export function runSilentUpdateCheck(): void {
  const dialogOpen = navigationStore.get().dialog.kind !== "none";
  if (overlayPriority(onboardingVisible(), setupWizardStore.get().visible, dialogOpen, true) !== "update") return;
  void silentUpdateCheck();
}

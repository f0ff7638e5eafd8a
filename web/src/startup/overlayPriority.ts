// One start-up overlay at a time claims the user, in this order.
export type Overlay = "onboarding" | "setup" | "telemetry" | "update";

export function overlayPriority(onboarding: boolean, setup: boolean, telemetry: boolean, update: boolean): Overlay | null {
  if (onboarding) return "onboarding";
  if (setup) return "setup";
  if (telemetry) return "telemetry";
  if (update) return "update";
  return null;
}

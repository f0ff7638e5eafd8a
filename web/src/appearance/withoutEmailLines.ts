// The e-mail line never reaches a drawn signature: every policy sent to the
// native side for a preview or a signature passes through here.
import type { AppearancePolicy } from "../viewer/workspaceStore";

export function withoutEmailLines(policy: AppearancePolicy): AppearancePolicy {
  return { ...policy, text_lines: policy.text_lines.filter((line) => line.key.toLowerCase() !== "email") };
}

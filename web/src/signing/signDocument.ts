// One signing attempt: everything it needs is taken when it starts, the PIN
// leaves the store at once, and the outcome lands when it arrives. The
// attempt keeps the workspace it started in, so a tab switch meanwhile does
// not move its signed field elsewhere.
import { callCommand, ProgressChannel } from "../ipc/bridge";
import { activeWorkspace, activeWorkspaceKey, workspaces } from "../viewer/workspaceStore";
import { signTarget } from "./signBlocker";
import { isSkippedStep } from "./signSteps";
import { signingStore, updateSigning } from "./signingStore";
import { signFailureText, signingChangesFor, toSignOutcome } from "./signOutcome";
import { buildSignRequest } from "./signRequest";
import { tokenStateStore } from "./tokenState";

function onProgress(message: unknown): void {
  const step = (message as { step?: unknown } | null)?.step;
  if (typeof step !== "string") return;
  updateSigning(isSkippedStep(step) ? { currentStep: step, revocationSkippedStep: step } : { currentStep: step });
}

export async function signDocument(confirmFinalTry = false, confirmRevocationUnavailable = false): Promise<void> {
  const key = activeWorkspaceKey();
  const ws = activeWorkspace();
  const thumbprint = tokenStateStore.get().selectedThumbprint;
  const state = signingStore.get();
  const target = signTarget(ws);
  const geom = target ? ws.pdf?.pages[target.page]?.geom : undefined;
  if (key === null || ws.pdf === null || target === null || geom === undefined || thumbprint === null) return;
  const confirmationsGiven =
    (!state.needsLockoutConfirm || confirmFinalTry) && (!state.needsRevocationConfirm || confirmRevocationUnavailable);
  if (state.signing || state.pin === "" || ws.signedOutputPath !== null || !confirmationsGiven) return;

  const request = buildSignRequest({
    pdf: ws.pdf,
    target,
    geom,
    policy: ws.policy,
    certThumbprint: thumbprint,
    pin: state.pin,
    confirmFinalTry,
    confirmRevocationUnavailable,
  });
  updateSigning({ pin: "", signing: true, notice: null, currentStep: null, revocationSkippedStep: null });

  let reply: unknown;
  try {
    reply = await callCommand("sign_pdf", { request, progress: new ProgressChannel(onProgress) });
  } catch (reason) {
    updateSigning({ signing: false, currentStep: null, notice: { kind: "error", message: signFailureText(reason) } });
    return;
  }
  const outcome = toSignOutcome(reply);
  if (outcome === null) {
    updateSigning({ signing: false, currentStep: null, notice: { kind: "error", message: signFailureText(null) } });
    return;
  }
  if (outcome.status === "signed") workspaces.recordSignature(key, target.id, outcome.outputPath);
  updateSigning(signingChangesFor(signingStore.get(), outcome));
}

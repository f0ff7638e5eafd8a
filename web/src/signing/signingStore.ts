// The state of signing the open document: the PIN being typed, the running
// attempt and its step, the outcome to show and the confirmations the native
// side asked for. The PIN lives here and in the request of the running
// attempt only; it is never stored or logged.
import { createStore, useStore } from "../lib/store";
import { sessionStore } from "../session/session";
import { activeWorkspace, useActiveWorkspace } from "../viewer/workspaceStore";
import { signBlocker } from "./signBlocker";
import { tokenStateStore } from "./tokenState";

export type SigningNotice =
  | { kind: "success"; outputPath: string; achievedLevel: string; timestampDegraded: string | null }
  | { kind: "info"; message: string }
  | { kind: "error"; message: string }
  | { kind: "pin-incorrect"; remainingHint: number | null; finalTry: boolean; countLow: boolean }
  | { kind: "lockout-precheck" }
  | { kind: "revocation-unavailable"; message: string; code: string; recentOverrides: number };

export type RevocationQuestion = Extract<SigningNotice, { kind: "revocation-unavailable" }>;

export interface SigningState {
  pin: string;
  signing: boolean;
  notice: SigningNotice | null;
  lastOutputPath: string | null;
  needsLockoutConfirm: boolean;
  // False when the card's PIN state was unreadable and a final try is only assumed.
  lockoutConfirmed: boolean;
  needsRevocationConfirm: boolean;
  // The native side's question while its confirmation is pending; later
  // notices (a wrong PIN) replace `notice` but must not change its wording.
  revocationQuestion: RevocationQuestion | null;
  revocationSkippedStep: string | null;
  pinModalOpen: boolean;
  currentStep: string | null;
  // Every file a signature of this page wrote, so opening one again reloads it.
  writtenPaths: readonly string[];
}

export const initialSigningState: SigningState = {
  pin: "",
  signing: false,
  notice: null,
  lastOutputPath: null,
  needsLockoutConfirm: false,
  lockoutConfirmed: true,
  needsRevocationConfirm: false,
  revocationQuestion: null,
  revocationSkippedStep: null,
  pinModalOpen: false,
  currentStep: null,
  writtenPaths: [],
};

export const signingStore = createStore<SigningState>(initialSigningState);

export function updateSigning(changes: Partial<SigningState>): void {
  const state = signingStore.get();
  const same = (Object.keys(changes) as (keyof SigningState)[]).every((k) => Object.is(state[k], changes[k]));
  if (!same) signingStore.set({ ...state, ...changes });
}

export const setPin = (pin: string): void => updateSigning({ pin });
export const clearPin = (): void => updateSigning({ pin: "" });

// A clean road for a newly loaded document; a running attempt goes on.
export function resetSigning(): void {
  updateSigning({
    notice: null,
    lastOutputPath: null,
    needsLockoutConfirm: false,
    needsRevocationConfirm: false,
    revocationQuestion: null,
    revocationSkippedStep: null,
    lockoutConfirmed: true,
    pinModalOpen: false,
    pin: "",
    currentStep: null,
  });
}

function currentSignBlocker(): string | null {
  return signBlocker(sessionStore.get(), activeWorkspace(), tokenStateStore.get(), signingStore.get());
}

export function openPinDialog(): void {
  if (signingStore.get().pinModalOpen || currentSignBlocker() !== null) return;
  updateSigning({ pinModalOpen: true, notice: null });
}

// Closing does not stop a running attempt; its outcome still lands.
export function closePinDialog(): void {
  if (signingStore.get().pinModalOpen) updateSigning({ pinModalOpen: false, pin: "", currentStep: null });
}

export const wasWrittenBySignature = (path: string): boolean => signingStore.get().writtenPaths.includes(path);

// The blocker of the stores as they stand, for the sign buttons.
export function useSignBlocker(): string | null {
  const session = useStore(sessionStore);
  const ws = useActiveWorkspace();
  const token = useStore(tokenStateStore);
  const signing = useStore(signingStore);
  return signBlocker(session, ws, token, signing);
}

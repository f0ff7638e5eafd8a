// The account session as every screen sees it, and the commands of the
// native side that change it.
import { callCommand } from "../ipc/bridge";
import { createStore } from "../lib/store";

export interface SessionState {
  logged_in: boolean;
  email: string;
  display_name: string;
  is_admin: boolean;
  restore_hint: "none" | "network" | "expired";
}

export const loggedOutSession: SessionState = {
  logged_in: false,
  email: "",
  display_name: "",
  is_admin: false,
  restore_hint: "none",
};

export interface Challenge {
  challenge_token: string;
  masked_phone: string | null;
  methods: string[];
  passkey_only: boolean;
  expires_at: string | null;
}

export interface SavedAccount {
  id: string;
  email: string;
  display_name: string;
}

type Fields = Record<string, unknown>;
const text = (v: unknown) => (typeof v === "string" ? v : "");
const textOrNull = (v: unknown) => (typeof v === "string" ? v : null);

// Copies the five session fields out of a command result into a new record.
export function toSession(value: unknown): SessionState {
  const v = (value ?? {}) as Fields;
  const hint = v.restore_hint;
  return {
    logged_in: v.logged_in === true,
    email: text(v.email),
    display_name: text(v.display_name),
    is_admin: v.is_admin === true,
    restore_hint: hint === "network" || hint === "expired" ? hint : "none",
  };
}

export function toChallenge(value: unknown): Challenge {
  const v = (value ?? {}) as Fields;
  return {
    challenge_token: text(v.challenge_token),
    masked_phone: textOrNull(v.masked_phone),
    methods: Array.isArray(v.methods) ? v.methods.filter((m): m is string => typeof m === "string") : [],
    passkey_only: v.passkey_only === true,
    expires_at: textOrNull(v.expires_at),
  };
}

export function toSavedAccounts(value: unknown): SavedAccount[] {
  if (!Array.isArray(value)) return [];
  return value.map((entry) => {
    const v = (entry ?? {}) as Fields;
    return { id: text(v.id), email: text(v.email), display_name: text(v.display_name) };
  });
}

// The text of a rejection when it is one, else the caller's fallback.
export const rejectionText = (error: unknown, fallback: string): string =>
  typeof error === "string" ? error : fallback;

export const sessionStore = createStore<SessionState>(loggedOutSession);

export const setSession = (state: SessionState): void => sessionStore.set(state);

export async function refreshSession(): Promise<void> {
  try {
    setSession(toSession(await callCommand("session_status")));
  } catch {
    setSession(loggedOutSession);
  }
}

export async function restoreSession(accountId?: string): Promise<SessionState> {
  let next = loggedOutSession;
  try {
    next = toSession(await callCommand("restore_session", { accountId: accountId ?? null }));
  } catch {
    // A restore that fails leaves nobody signed in.
  }
  setSession(next);
  return next;
}

export async function logOut(): Promise<void> {
  try {
    await callCommand("auth_logout");
  } catch {
    // Signed out on the page all the same.
  }
  setSession(loggedOutSession);
}

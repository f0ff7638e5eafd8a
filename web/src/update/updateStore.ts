// The page's one update store: the checks, the download and installation with
// its progress, and the restart. The dialog shows its state. While a download
// or a restart runs nothing replaces that state; a check then only shows the
// dialog again.
import { callCommand, listenEvent } from "../ipc/bridge";
import { createStore } from "../lib/store";
import { nav } from "../nav/navigation";

export interface AvailableUpdate {
  version: string;
  notes: string | null;
  date: string | null;
}

export type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "up_to_date" }
  | ({ kind: "available" } & AvailableUpdate)
  | { kind: "downloading"; version: string; downloaded: number; total: number | null }
  | { kind: "installed"; version: string }
  | { kind: "handed_off"; version: string; path: string }
  | { kind: "restarting"; version: string }
  | { kind: "error"; message: string };

export type UpdateCheck = { status: "up_to_date" } | ({ status: "available" } & AvailableUpdate) | { status: "error"; message: string };

export const updateStore = createStore<UpdateState>({ kind: "idle" });

let dismissed = false;
let stopProgress: (() => void) | null = null;

export const isBusy = (state: UpdateState) => state.kind === "downloading" || state.kind === "restarting";

export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  return reason instanceof Error ? reason.message : "";
}

const text = (v: unknown) => (typeof v === "string" ? v : null);

// A check's answer as the page reads it; anything unreadable is an error answer.
export function readUpdateCheck(answer: unknown): UpdateCheck {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  if (a.status === "up_to_date") return { status: "up_to_date" };
  if (a.status === "available" && typeof a.version === "string") {
    return { status: "available", version: a.version, notes: text(a.notes), date: text(a.date) };
  }
  return { status: "error", message: text(a.message) ?? "" };
}

function stopListening(): void {
  stopProgress?.();
  stopProgress = null;
}

export function showAvailableUpdate({ version, notes, date }: AvailableUpdate): void {
  if (!isBusy(updateStore.get())) updateStore.set({ kind: "available", version, notes, date });
  nav.openDialog("update");
}

export async function silentUpdateCheck(): Promise<void> {
  if (dismissed) return;
  let check: UpdateCheck;
  try {
    check = readUpdateCheck(await callCommand("check_for_update"));
  } catch {
    return;
  }
  if (check.status === "available" && !dismissed) showAvailableUpdate(check);
}

export async function manualUpdateCheck(): Promise<void> {
  if (isBusy(updateStore.get())) {
    nav.openDialog("update");
    return;
  }
  updateStore.set({ kind: "checking" });
  nav.openDialog("update");
  let check: UpdateCheck;
  try {
    check = readUpdateCheck(await callCommand("check_for_update"));
  } catch (reason) {
    updateStore.set({ kind: "error", message: `Güncelleme denetlenemedi: ${errorText(reason)}` });
    return;
  }
  if (check.status === "available") showAvailableUpdate(check);
  else if (check.status === "up_to_date") updateStore.set({ kind: "up_to_date" });
  else updateStore.set({ kind: "error", message: check.message });
}

// The native texts of a failed install may already begin with the lead.
export function installFailureText(reason: unknown): string {
  const native = errorText(reason);
  return native.startsWith("Güncelleme yüklenemedi") ? native : `Güncelleme yüklenemedi: ${native}`;
}

function settledState(version: string, answer: unknown): UpdateState {
  const opened = typeof answer === "object" && answer !== null ? (answer as { opened?: unknown }).opened : undefined;
  return typeof opened === "string" && opened !== "" ? { kind: "handed_off", version, path: opened } : { kind: "installed", version };
}

export async function downloadAndInstall(): Promise<void> {
  const state = updateStore.get();
  if (state.kind !== "available") return;
  const { version } = state;
  updateStore.set({ kind: "downloading", version, downloaded: 0, total: null });
  const subscription = listenEvent("update://progress", ({ payload }) => {
    const p = (payload ?? {}) as { downloaded?: unknown; total?: unknown };
    if (updateStore.get().kind !== "downloading" || typeof p.downloaded !== "number") return;
    updateStore.set({ kind: "downloading", version, downloaded: p.downloaded, total: typeof p.total === "number" ? p.total : null });
  });
  subscription.then(
    (off) => {
      if (updateStore.get().kind === "downloading") stopProgress = off;
      else off();
    },
    () => undefined,
  );
  try {
    const answer = await callCommand("install_update");
    stopListening();
    updateStore.set(settledState(version, answer));
  } catch (reason) {
    stopListening();
    updateStore.set({ kind: "error", message: installFailureText(reason) });
  }
}

export async function restartNow(): Promise<void> {
  const state = updateStore.get();
  if (state.kind !== "installed") return;
  updateStore.set({ kind: "restarting", version: state.version });
  try {
    await callCommand("restart_app");
  } catch (reason) {
    updateStore.set({
      kind: "error",
      message: `Uygulama yeniden başlatılamadı: ${errorText(reason)}. Uygulamayı kapatıp yeniden açın.`,
    });
  }
}

export function closeUpdateDialog(): void {
  if (isBusy(updateStore.get())) return;
  dismissed = true;
  stopListening();
  updateStore.set({ kind: "idle" });
  nav.closeDialog();
}


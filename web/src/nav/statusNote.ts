// A short note the status bar shows in place of its usual text for a few
// seconds, for a command that cannot run yet.
import { createStore } from "../lib/store";

export const kStatusNoteMs = 4000;

export const statusNoteStore = createStore<string | null>(null);
let timer: ReturnType<typeof setTimeout> | undefined;

export function showStatusNote(text: string): void {
  clearTimeout(timer);
  statusNoteStore.set(text);
  timer = setTimeout(() => statusNoteStore.set(null), kStatusNoteMs);
}

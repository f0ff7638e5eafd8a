// Recently opened paths, newest first, at most eight, kept in local storage.
import { readLocal, writeLocal } from "../lib/localStore";
import { createStore } from "../lib/store";

export const kRecentFilesKey = "vivu-vevar.recent-files.v1";
const kMaxRecent = 8;

export function parseRecentFiles(stored: string | null): string[] {
  if (stored === null) return [];
  try {
    const value: unknown = JSON.parse(stored);
    if (!Array.isArray(value)) return [];
    return value.filter((entry): entry is string => typeof entry === "string").slice(0, kMaxRecent);
  } catch {
    return [];
  }
}

export const recentFilesStore = createStore<string[]>(parseRecentFiles(readLocal(kRecentFilesKey)));

function save(list: string[]): void {
  writeLocal(kRecentFilesKey, JSON.stringify(list));
  recentFilesStore.set(list);
}

export const recentFiles = {
  list: (): string[] => recentFilesStore.get(),
  add(path: string): void {
    if (path === "") return;
    save([path, ...recentFilesStore.get().filter((p) => p !== path)].slice(0, kMaxRecent));
  },
  remove(path: string): void {
    const list = recentFilesStore.get();
    if (list.includes(path)) save(list.filter((p) => p !== path));
  },
  clear(): void {
    if (recentFilesStore.get().length > 0) save([]);
  },
};

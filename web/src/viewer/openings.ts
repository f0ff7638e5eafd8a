// The openings of documents that are running, each by the path it was asked
// for (null: the file dialog chooses), so the page can show what it is
// opening and refuse a second opening of the same path meanwhile.
import { createStore, useStore } from "../lib/store";

export const openingsStore = createStore<readonly (string | null)[]>([]);

export const isOpening = (): boolean => openingsStore.get().length > 0;

export const useIsOpening = (): boolean => useStore(openingsStore).length > 0;

export const openings = {
  // False, and nothing started, while an opening of the same path runs.
  start(asked: string | null): boolean {
    const running = openingsStore.get();
    if (running.includes(asked)) return false;
    openingsStore.set([...running, asked]);
    return true;
  },
  end(asked: string | null): void {
    openingsStore.set(openingsStore.get().filter((p) => p !== asked));
  },
};

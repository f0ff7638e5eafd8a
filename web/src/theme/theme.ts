// The colour theme: the stored choice, its resolution against the system's
// appearance and the data-theme attribute of the root element. A change of the
// system's appearance while the page runs is not followed; "system" is
// resolved again at the next application.
import { readLocal, writeLocal } from "../lib/localStore";
import { createStore } from "../lib/store";

export const kThemeKey = "vivu-vevar.theme";
export const kThemeChoices = ["system", "light", "dark"] as const;
export type ThemeChoice = (typeof kThemeChoices)[number];
export type ResolvedTheme = "light" | "dark";

export const kThemeLabels: Record<ThemeChoice, string> = { system: "Sistem", light: "Açık", dark: "Koyu" };

export function parseThemeChoice(stored: string | null): ThemeChoice {
  return (kThemeChoices as readonly (string | null)[]).includes(stored) ? (stored as ThemeChoice) : "system";
}

export function readThemeChoice(): ThemeChoice {
  return parseThemeChoice(readLocal(kThemeKey));
}

const systemPrefersDark = () => window.matchMedia("(prefers-color-scheme: dark)").matches;

// A system whose appearance cannot be asked counts as light.
export function resolveTheme(choice: ThemeChoice, prefersDark: () => boolean = systemPrefersDark): ResolvedTheme {
  if (choice !== "system") return choice;
  try {
    return prefersDark() ? "dark" : "light";
  } catch {
    return "light";
  }
}

export function applyTheme(choice: ThemeChoice): void {
  document.documentElement.setAttribute("data-theme", resolveTheme(choice));
}

export const themeStore = createStore<ThemeChoice>(readThemeChoice());

export function chooseTheme(choice: ThemeChoice): void {
  writeLocal(kThemeKey, choice);
  applyTheme(choice);
  themeStore.set(choice);
}

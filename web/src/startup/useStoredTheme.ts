// Applies the stored colour theme once when the page starts.
import { useEffect } from "react";
import { applyTheme, themeStore } from "../theme/theme";

export function useStoredTheme(): void {
  useEffect(() => applyTheme(themeStore.get()), []);
}

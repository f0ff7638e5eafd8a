// Control-W or Command-W closes the shown tab, for the page's whole life.
import { useEffect } from "react";
import { nav } from "../nav/navigation";

export function useCloseTabShortcut(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "w") {
        e.preventDefault();
        nav.closeActiveTab();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

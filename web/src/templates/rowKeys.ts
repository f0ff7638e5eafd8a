// List rows that select with Enter or Space and delete with Delete or
// Backspace, each without the key's own action.
import type { KeyboardEvent } from "react";

export function rowKeyHandler(select: () => void, remove?: () => void) {
  return (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      select();
    } else if (remove && (event.key === "Delete" || event.key === "Backspace")) {
      event.preventDefault();
      remove();
    }
  };
}

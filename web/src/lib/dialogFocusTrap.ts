// Keeps keyboard focus inside a modal dialog while it is shown and gives it
// back to where it was when the dialog goes away. Everything behind the
// newest dialog is inert, so no key or click reaches it.
import { useEffect, useRef, type RefObject } from "react";

const kFocusable = [
  "a[href]",
  "button:not([disabled])",
  "textarea:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(kFocusable)).filter((el) => !el.hasAttribute("disabled"));
}

// WebKitGTK names Shift+Tab by its X11 key, ISO_Left_Tab, which it does not
// map to "Tab": its key reads "Unidentified", while the physical key and the
// legacy key code still say Tab.
export function isTabKey(e: KeyboardEvent): boolean {
  return e.key === "Tab" || e.code === "Tab" || e.keyCode === 9;
}

// The dialogs shown, the newest last; only the newest one is live.
const shown: HTMLElement[] = [];
let madeInert: Element[] = [];

// Makes every element beside the path from the newest dialog up to the
// body inert, after giving back what an earlier call made inert.
function shutOutAllButNewest(): void {
  for (const el of madeInert) el.removeAttribute("inert");
  madeInert = [];
  const newest = shown[shown.length - 1];
  for (let node: Element | undefined = newest; node?.parentElement; node = node.parentElement) {
    if (node === document.body) break;
    for (const sibling of Array.from(node.parentElement.children)) {
      if (sibling === node || sibling.hasAttribute("inert")) continue;
      sibling.setAttribute("inert", "");
      madeInert.push(sibling);
    }
  }
}

export function useDialogFocusTrap(dialog: RefObject<HTMLElement | null>, onEscape: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const root = dialog.current;
    if (!root) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    shown.push(root);
    shutOutAllButNewest();
    (focusableIn(root)[0] ?? root).focus();
    const live = () => shown[shown.length - 1] === root;

    const onKey = (e: KeyboardEvent) => {
      if (!live()) return;
      if (e.key === "Escape") {
        e.preventDefault();
        escape.current();
        return;
      }
      if (!isTabKey(e)) return;
      const items = focusableIn(root);
      const first = items[0];
      const last = items[items.length - 1];
      if (!first || !last) {
        e.preventDefault();
        return;
      }
      const active = document.activeElement;
      const outside = !root.contains(active);
      if (!e.shiftKey && (active === last || outside)) {
        e.preventDefault();
        first.focus();
      } else if (e.shiftKey && (active === first || outside)) {
        e.preventDefault();
        last.focus();
      }
    };

    // Whatever moved the focus out of the dialog (a key the handler above did
    // not know, a press on the backdrop), it goes back where it was.
    let pending: number | undefined;
    const onFocusOut = (e: FocusEvent) => {
      const left = e.target;
      if (!(left instanceof HTMLElement) || !root.contains(left)) return;
      window.clearTimeout(pending);
      pending = window.setTimeout(() => {
        if (!live() || !root.isConnected || root.contains(document.activeElement)) return;
        (left.isConnected && focusableIn(root).includes(left) ? left : root).focus();
      });
    };
    const onFocusIn = (e: FocusEvent) => {
      if (live() && e.target instanceof Node && !root.contains(e.target)) (focusableIn(root)[0] ?? root).focus();
    };

    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusout", onFocusOut, true);
    document.addEventListener("focusin", onFocusIn, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusout", onFocusOut, true);
      document.removeEventListener("focusin", onFocusIn, true);
      window.clearTimeout(pending);
      shown.splice(shown.indexOf(root), 1);
      shutOutAllButNewest();
      previous?.focus();
    };
  }, [dialog]);
}

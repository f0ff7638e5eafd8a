import { fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { expect, test, vi } from "vitest";
import { useDialogFocusTrap } from "./dialogFocusTrap";

function Dialog({ onEscape, empty = false }: { onEscape(): void; empty?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useDialogFocusTrap(box, onEscape);
  return (
    <div ref={box} role="dialog" tabIndex={-1}>
      {!empty && (
        <>
          <button type="button">ilk</button>
          <button type="button" disabled>
            kapalı
          </button>
          <input aria-label="orta" />
          <button type="button">son</button>
        </>
      )}
    </div>
  );
}

function Host({ onEscape, empty }: { onEscape(): void; empty?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(!open)}>
        aç
      </button>
      {open && <Dialog onEscape={onEscape} empty={empty} />}
    </>
  );
}

test("focus moves in, Tab and Shift+Tab wrap, Escape runs the action, focus returns on close", () => {
  const onEscape = vi.fn();
  render(<Host onEscape={onEscape} />);
  const opener = screen.getByRole("button", { name: "aç" });
  opener.focus();
  fireEvent.click(opener);
  const first = screen.getByRole("button", { name: "ilk" });
  const last = screen.getByRole("button", { name: "son" });
  expect(document.activeElement).toBe(first);
  last.focus();
  fireEvent.keyDown(document, { key: "Tab" });
  expect(document.activeElement).toBe(first);
  fireEvent.keyDown(document, { key: "Tab", shiftKey: true });
  expect(document.activeElement).toBe(last);
  opener.focus();
  fireEvent.keyDown(document, { key: "Tab" });
  expect(document.activeElement).toBe(first);
  fireEvent.keyDown(document, { key: "Escape" });
  expect(onEscape).toHaveBeenCalledTimes(1);
  fireEvent.click(opener);
  expect(document.activeElement).toBe(opener);
});

test("a dialog without focusable elements takes the focus itself and keeps it on Tab", () => {
  render(<Host onEscape={() => undefined} empty />);
  fireEvent.click(screen.getByRole("button", { name: "aç" }));
  const dialog = screen.getByRole("dialog");
  expect(document.activeElement).toBe(dialog);
  const tab = new KeyboardEvent("keydown", { key: "Tab", cancelable: true, bubbles: true });
  document.dispatchEvent(tab);
  expect(tab.defaultPrevented).toBe(true);
});

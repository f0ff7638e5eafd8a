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

// Shift+Tab as Chromium names it, and as WebKitGTK names X11's ISO_Left_Tab.
test.each([
  { name: "Tab", init: { key: "Tab" } },
  { name: "ISO_Left_Tab in WebKitGTK", init: { key: "Unidentified", code: "Tab", keyCode: 9 } },
])("$name wraps both ways", ({ init }) => {
  render(<Host onEscape={() => undefined} />);
  fireEvent.click(screen.getByRole("button", { name: "aç" }));
  const first = screen.getByRole("button", { name: "ilk" });
  const last = screen.getByRole("button", { name: "son" });
  const back = new KeyboardEvent("keydown", { ...init, shiftKey: true, cancelable: true, bubbles: true });
  first.dispatchEvent(back);
  expect(back.defaultPrevented).toBe(true);
  expect(document.activeElement).toBe(last);
  fireEvent.keyDown(last, init);
  expect(document.activeElement).toBe(first);
});

function TwoDialogs({ onFirst, onSecond }: { onFirst(): void; onSecond(): void }) {
  const [second, setSecond] = useState(false);
  return (
    <>
      <button type="button">arka</button>
      <Dialog onEscape={onFirst} />
      <button type="button" onClick={() => setSecond(!second)}>
        ikinci
      </button>
      {second && (
        <section>
          <Dialog onEscape={onSecond} />
        </section>
      )}
    </>
  );
}

test("everything behind the newest dialog is inert, and only the newest one answers", () => {
  const onFirst = vi.fn();
  const onSecond = vi.fn();
  render(<TwoDialogs onFirst={onFirst} onSecond={onSecond} />);
  const behind = screen.getByRole("button", { name: "arka" });
  const toggle = screen.getByRole("button", { name: "ikinci" });
  const [firstDialog] = screen.getAllByRole("dialog");
  expect([behind.hasAttribute("inert"), toggle.hasAttribute("inert"), firstDialog!.hasAttribute("inert")]).toEqual([true, true, false]);

  // A second dialog shuts out the first one too.
  fireEvent.click(toggle);
  const secondDialog = screen.getAllByRole("dialog")[1]!;
  expect(firstDialog!.hasAttribute("inert")).toBe(true);
  expect(secondDialog.contains(document.activeElement)).toBe(true);
  fireEvent.keyDown(document, { key: "Escape" });
  expect([onFirst.mock.calls.length, onSecond.mock.calls.length]).toEqual([0, 1]);

  // Focus put outside the live dialog comes back into it.
  behind.focus();
  expect(secondDialog.contains(document.activeElement)).toBe(true);

  fireEvent.click(toggle);
  expect([behind.hasAttribute("inert"), toggle.hasAttribute("inert"), firstDialog!.hasAttribute("inert")]).toEqual([true, true, false]);
  fireEvent.keyDown(document, { key: "Escape" });
  expect(onFirst).toHaveBeenCalledTimes(1);
});

test("focus that leaves the dialog without a key it knows goes back where it was", async () => {
  render(<Host onEscape={() => undefined} />);
  fireEvent.click(screen.getByRole("button", { name: "aç" }));
  const middle = screen.getByRole("textbox", { name: "orta" });
  middle.focus();
  middle.blur();
  expect(document.activeElement).toBe(document.body);
  await new Promise((done) => setTimeout(done, 0));
  expect(document.activeElement).toBe(middle);
});

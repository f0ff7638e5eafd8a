// The marks and icons of the verification screens as small line drawings:
// the page's font has no clock or circled-i glyph, and a drawing looks the
// same on every machine. Hidden from assistive technology; the text beside
// each mark says what it means.
import type { ReactNode } from "react";

export type GlyphName = "pen" | "clock" | "caretUp" | "caretDown" | "check" | "cross" | "info" | "circledInfo";

const kDrawings: Record<GlyphName, ReactNode> = {
  pen: <path d="M10.5 2.5l3 3-7.5 7.5-3.5.5.5-3.5z M9 4l3 3" />,
  clock: (
    <>
      <circle cx="8" cy="9" r="5.5" />
      <path d="M8 6v3l2 1.5 M6.5 1.5h3" />
    </>
  ),
  caretUp: <path d="M4 10l4-4 4 4z" fill="currentColor" />,
  caretDown: <path d="M4 6l4 4 4-4z" fill="currentColor" />,
  check: <path d="M3 8.5l3.2 3.2L13 4.5" />,
  cross: <path d="M4 4l8 8M12 4l-8 8" />,
  info: (
    <>
      <path d="M8 7v6.5" />
      <circle cx="8" cy="3.8" r="1.1" fill="currentColor" stroke="none" />
    </>
  ),
  circledInfo: (
    <>
      <circle cx="8" cy="8" r="6.5" />
      <path d="M8 7.2v4.3 M8 4.8v.01" />
    </>
  ),
};

export function Glyph({ name, className }: { name: GlyphName; className?: string }) {
  return (
    <svg
      className={`glyph${className ? ` ${className}` : ""}`}
      viewBox="0 0 16 16"
      width="1em"
      height="1em"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.6"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-glyph={name}
    >
      {kDrawings[name]}
    </svg>
  );
}

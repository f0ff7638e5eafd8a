// 20 × 20 line drawings in the current text colour.
import type { ReactNode } from "react";

export type IconName =
  | "open"
  | "sign"
  | "verify"
  | "templates"
  | "bulk"
  | "save"
  | "previous"
  | "next"
  | "single"
  | "continuous"
  | "zoomOut"
  | "zoomIn"
  | "fitWidth"
  | "fitHeight";

const kPaths: Record<IconName, ReactNode> = {
  open: (
    <>
      <path d="M2.5 6.5v9h15v-7.5h-7.5l-2-2h-5.5z" />
      <path d="M10 14.5v-5M7.8 11.5l2.2-2.2 2.2 2.2" />
    </>
  ),
  sign: (
    <>
      <path d="M13.5 3.5l3 3-9 9h-3v-3z" />
      <path d="M11.5 5.5l3 3M3 18h14" />
    </>
  ),
  verify: (
    <>
      <path d="M10 2.5l6 2.5v4.5c0 4-2.6 6.6-6 8-3.4-1.4-6-4-6-8v-4.5z" />
      <path d="M7 10l2.2 2.2 4-4.2" />
    </>
  ),
  templates: (
    <>
      <rect x="3" y="3" width="14" height="14" rx="1.5" />
      <path d="M3 8h14M3 12.5h14M8 8v9M12.5 8v9" />
    </>
  ),
  bulk: (
    <>
      <path d="M6 2.5h9v11" />
      <path d="M4.5 4.5h9v11" />
      <rect x="3" y="6.5" width="9" height="11" rx="1" />
    </>
  ),
  save: (
    <>
      <path d="M3.5 3.5h10.5l2.5 2.5v10.5h-13z" />
      <path d="M6.5 3.5v4h6v-4M6.5 16.5v-5h7v5" />
    </>
  ),
  previous: <path d="M12.5 4.5l-5.5 5.5 5.5 5.5" />,
  next: <path d="M7.5 4.5l5.5 5.5-5.5 5.5" />,
  single: <rect x="5" y="2.5" width="10" height="15" rx="1" />,
  continuous: (
    <>
      <rect x="5" y="1.5" width="10" height="7.5" rx="1" />
      <rect x="5" y="11" width="10" height="7.5" rx="1" />
    </>
  ),
  zoomOut: (
    <>
      <circle cx="8.5" cy="8.5" r="5.5" />
      <path d="M12.5 12.5l5 5M6 8.5h5" />
    </>
  ),
  zoomIn: (
    <>
      <circle cx="8.5" cy="8.5" r="5.5" />
      <path d="M12.5 12.5l5 5M6 8.5h5M8.5 6v5" />
    </>
  ),
  fitWidth: (
    <>
      <path d="M3 4v12M17 4v12" />
      <path d="M6 10h8M8 8l-2 2 2 2M12 8l2 2-2 2" />
    </>
  ),
  fitHeight: (
    <>
      <path d="M4 3h12M4 17h12" />
      <path d="M10 6v8M8 8l2-2 2 2M8 12l2 2 2-2" />
    </>
  ),
};

export function Icon({ name }: { name: IconName }) {
  return (
    <svg
      className="icon"
      width="20"
      height="20"
      viewBox="0 0 20 20"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.6"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {kPaths[name]}
    </svg>
  );
}

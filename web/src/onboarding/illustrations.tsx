// The tour's line drawings on a 120 by 120 grid, in the text colour.
import type { ReactNode } from "react";

const faint = { fill: "currentColor", fillOpacity: 0.1, stroke: "none" } as const;

const kDrawings: Record<string, ReactNode> = {
  welcome: (
    <>
      <rect x="14" y="22" width="92" height="70" rx="8" style={faint} />
      <rect x="14" y="22" width="92" height="70" rx="8" />
      <path d="M14 38h92" />
      <circle cx="24" cy="30" r="2" fill="currentColor" />
      <circle cx="32" cy="30" r="2" fill="currentColor" />
      <path d="M28 52h50M28 62h36" />
      <path d="M32 80c8-8 14 6 22-2s12 4 20-4" />
    </>
  ),
  token: (
    <>
      <rect x="30" y="40" width="44" height="30" rx="6" style={faint} />
      <rect x="30" y="40" width="44" height="30" rx="6" />
      <path d="M74 48h12v14H74M10 55h20" />
      <circle cx="46" cy="55" r="5" />
      <path d="M51 55h12M59 55v5" />
      <circle cx="90" cy="92" r="14" style={faint} />
      <circle cx="90" cy="92" r="14" />
      <path d="M83 92l5 5 9-10" />
    </>
  ),
  bulk: (
    <>
      <rect x="22" y="26" width="52" height="68" rx="4" transform="rotate(-10 48 60)" />
      <rect x="30" y="22" width="52" height="68" rx="4" transform="rotate(-3 56 56)" />
      <rect x="38" y="20" width="52" height="70" rx="4" style={faint} />
      <rect x="38" y="20" width="52" height="70" rx="4" />
      <rect x="46" y="62" width="36" height="18" rx="3" strokeDasharray="4 4" />
      <path d="M90 96l6 6 12-14" />
    </>
  ),
  verify: (
    <>
      <rect x="18" y="16" width="56" height="76" rx="4" style={faint} />
      <rect x="18" y="16" width="56" height="76" rx="4" />
      <path d="M28 32h36M28 44h36M28 56h20" />
      <circle cx="74" cy="74" r="18" style={faint} />
      <circle cx="74" cy="74" r="18" />
      <path d="M87 87l16 16M67 74l5 5 9-10" />
    </>
  ),
  security: (
    <>
      <path d="M60 14l36 14v28c0 24-16 40-36 50-20-10-36-26-36-50V28z" style={faint} />
      <path d="M60 14l36 14v28c0 24-16 40-36 50-20-10-36-26-36-50V28z" />
      <circle cx="60" cy="54" r="8" />
      <path d="M60 62v14" />
    </>
  ),
};

export function Illustration({ name }: { name: string }) {
  return (
    <svg
      className="onboarding__illustration"
      viewBox="0 0 120 120"
      width="132"
      height="132"
      fill="none"
      stroke="currentColor"
      strokeWidth="3"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {kDrawings[name]}
    </svg>
  );
}

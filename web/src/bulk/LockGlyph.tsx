// The padlock of the freeze gate, drawn here: the page's fonts have no glyph for it.
export function LockGlyph() {
  return (
    <svg className="bulk-lock" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path d="M5 7V5a3 3 0 0 1 6 0v2" fill="none" stroke="currentColor" strokeWidth="1.6" />
      <rect x="3" y="7" width="10" height="7.5" rx="1.5" fill="currentColor" />
    </svg>
  );
}

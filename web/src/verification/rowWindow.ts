// The rows of a long table that are drawn: those in view and a margin on each
// side, and always the focused one, so that the focus never drops out of the
// table while the user scrolls or tabs along it.
export interface RowWindow {
  start: number; // first drawn row
  end: number; // one past the last drawn row
}

export function rowWindow(
  view: { scrollTop: number; height: number },
  rowHeight: number,
  count: number,
  margin: number,
  focused: number | null,
): RowWindow {
  const first = Math.floor(Math.max(0, view.scrollTop) / rowHeight);
  const shown = Math.ceil(Math.max(0, view.height) / rowHeight) + 1;
  let start = Math.max(0, first - margin);
  let end = Math.min(count, first + shown + margin);
  if (focused !== null && focused >= 0 && focused < count) {
    start = Math.min(start, focused);
    end = Math.max(end, focused + 1);
  }
  return { start, end: Math.max(start, end) };
}

// Which rows of a long list are drawn at a scroll position.
export interface VirtualWindow {
  first: number;
  last: number; // one past the last drawn row
  before: number; // spacer heights in pixels
  after: number;
}

export function virtualWindow(count: number, rowHeight: number, height: number, scrollTop: number, overscan = 4): VirtualWindow {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const last = Math.min(count, first + Math.ceil(height / rowHeight) + 2 * overscan + 1);
  return { first, last: Math.max(first, last), before: first * rowHeight, after: Math.max(0, count - Math.max(first, last)) * rowHeight };
}

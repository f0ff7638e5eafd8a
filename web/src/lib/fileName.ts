// Path texts as the page shows them; paths may use "/" or "\".

function lastSeparator(path: string): number {
  return Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
}

export function baseName(path: string): string {
  return path.slice(lastSeparator(path) + 1);
}

// Base name over folder, as the recent list shows a path.
export function splitPath(path: string): { base: string; folder: string } {
  const at = lastSeparator(path);
  if (at < 0) return { base: path, folder: "" };
  return { base: path.slice(at + 1), folder: at === 0 ? "/" : path.slice(0, at) };
}

// Counted in code points, so a Turkish letter or an emoji is one character.
export function shortenFileName(name: string, limit = 22): string {
  const chars = Array.from(baseName(name));
  if (chars.length <= limit) return chars.join("");
  const dot = chars.lastIndexOf(".");
  const ext = dot > 0 ? chars.slice(dot) : [];
  const stem = dot > 0 ? chars.slice(0, dot) : chars;
  const keep = Math.max(1, limit - ext.length - 1);
  return [...stem.slice(0, keep), "…", ...ext].join("");
}

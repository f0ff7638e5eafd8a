// The update dialog's sizes, dates and percentage.
const kMegabyte = 1_048_576;

export function formatMegabytes(bytes: number): string {
  return `${(bytes / kMegabyte).toFixed(1).replace(".", ",")} MB`;
}

// A text that begins with YYYY-MM-DD shows as DD.MM.YYYY; any other stays.
export function formatReleaseDate(text: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : text;
}

export function downloadPercent(downloaded: number, total: number | null): number | null {
  if (total === null || total <= 0) return null;
  return Math.min(100, Math.round((downloaded / total) * 100));
}

// How a run ended, and the page's own CSV report of its rows.
import type { BulkState, ResultRow } from "./bulkState";

export type BulkOutcome = "completed" | "canceled" | "aborted" | "error";

export function bulkOutcome(s: Pick<BulkState, "signError" | "abortedReason" | "canceled">): BulkOutcome {
  if (s.signError) return "error";
  if (s.abortedReason) return "aborted";
  if (s.canceled) return "canceled";
  return "completed";
}

export const kOutcomeHeadings: Record<BulkOutcome, string> = {
  completed: "Toplu imzalama tamamlandı",
  canceled: "Toplu imzalama iptal edildi",
  aborted: "Toplu imzalama durduruldu",
  error: "Toplu imzalama tamamlanamadı",
};

// The folder of the run's first signed output; "" when none was signed.
export function outputFolder(results: ResultRow[]): string {
  const first = results.find((r) => r.status === "ok" && r.output !== "");
  if (!first || first.status !== "ok") return "";
  const at = Math.max(first.output.lastIndexOf("/"), first.output.lastIndexOf("\\"));
  return at <= 0 ? first.output : first.output.slice(0, at);
}

// One cell of a row line. Paths keep their "@": a folder named user@domain
// is an ordinary home folder, not an address.
export function reportCell(value: string, options: { keepAt?: boolean } = {}): string {
  let text = options.keepAt ? value : value.replace(/\S+/gu, (run) => (looksLikeAddress(run) ? "" : run));
  text = text.replace(/\s{2,}/gu, " ").trim();
  if (/^[=+\-@\t\r]/u.test(text)) text = `'${text}`;
  if (/[;"\r\n]/u.test(text)) text = `"${text.replace(/"/g, '""')}"`;
  return text;
}

// A run of non-blanks with an "@" that has a character before and after it.
function looksLikeAddress(run: string): boolean {
  for (let i = 1; i < run.length - 1; i += 1) if (run[i] === "@") return true;
  return false;
}

const kColumns = [
  "sira",
  "dosya_adi",
  "kaynak_yolu",
  "durum",
  "rol",
  "imzaci",
  "esys",
  "cikti_yolu",
  "imza_zamani",
  "seviye",
  "sure_ms",
  "hata_kodu",
  "hata_aciklamasi",
] as const;

const kStatusText = { ok: "BAŞARILI", failed: "BAŞARISIZ", skipped: "ATLANDI" } as const;

type ReportInput = Pick<BulkState, "results" | "roleName" | "signerCn" | "esys" | "signTime" | "level" | "runPaths">;

function rowLine(s: ReportInput, row: ResultRow): string {
  const ok = row.status === "ok" ? row : null;
  const cells = [
    reportCell(String(row.index + 1)),
    reportCell(row.name),
    reportCell(s.runPaths[row.index] ?? "", { keepAt: true }),
    reportCell(kStatusText[row.status]),
    reportCell(s.roleName ?? ""),
    reportCell(s.signerCn),
    reportCell(s.esys),
    reportCell(ok?.output ?? "", { keepAt: true }),
    reportCell(ok ? s.signTime : ""),
    reportCell(ok?.level || s.level),
    reportCell(ok ? String(Math.round(ok.tookMs)) : ""),
    reportCell(row.status === "failed" ? row.code : ""),
    reportCell(row.status === "ok" ? "" : row.reason),
  ];
  return cells.join(";");
}

export function pageReport(s: ReportInput): string {
  return `\uFEFF${[kColumns.join(";"), ...s.results.map((row) => rowLine(s, row))].map((line) => `${line}\r\n`).join("")}`;
}

const two = (n: number) => String(n).padStart(2, "0");

export function reportFileName(now: Date): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  return `toplu-imza-raporu-${date}-${two(now.getHours())}${two(now.getMinutes())}.csv`;
}

// Hands the report to the webview as a download through a short-lived object address.
export function downloadReport(s: ReportInput, now: Date): void {
  const url = URL.createObjectURL(new Blob([pageReport(s)], { type: "text/csv;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = reportFileName(now);
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The click only starts the download; the address must outlive its fetch.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

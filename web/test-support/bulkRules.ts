// Mock answers of the bulk commands, in the exact forms the native side
// answers: scanned documents, a template with two roles, run summaries and
// batch events.
import type { MockAnswer, MockRule } from "./mockBackend";
import { openPdfReply } from "./pdfFixture";
import { kCardReady, kSignedIn } from "./signInRules";

export const kPng1x1 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

export const scannedDoc = (path: string, changes: Record<string, unknown> = {}) => ({
  path,
  name: path.split("/").pop(),
  size_bytes: 48_213,
  page_count: 2,
  readable: true,
  encrypted: false,
  title: null,
  ...changes,
});

// Files in the common parent /h/ali/Sözleşmeler, in a/x, in a/x/y, an
// encrypted one, and names and a title that look like markup.
export const kScanned = [
  scannedDoc("/h/ali/Sözleşmeler/a/x/y/derin.pdf", { size_bytes: 1_048_576 }),
  scannedDoc("/h/ali/Sözleşmeler/a/x/kira.pdf", { title: "<b>Kira</b> sözleşmesi", page_count: 30 }),
  scannedDoc("/h/ali/Sözleşmeler/a/x/parolali.pdf", { readable: false, encrypted: true, page_count: 1 }),
  scannedDoc("/h/ali/Sözleşmeler/<img src=x onerror=alert(1)>.pdf", { size_bytes: 0, page_count: null }),
  scannedDoc("/h/ali/Sözleşmeler/ana.pdf", { size_bytes: 1023 }),
];
export const kReadablePaths = [kScanned[0]!.path, kScanned[1]!.path, kScanned[3]!.path, kScanned[4]!.path];

const policy = (lines: string[]) => ({
  text_lines: lines.map((key) => ({ key, source: "from-cert", enabled: true })),
  layout: "image-left",
  image_ratio: 40,
  border: true,
  show_emblem: true,
  show_legal_note: false,
});

export const kTemplate = {
  schema_version: 1,
  kind: "kalvex.template",
  id: "01JTEMPLATE",
  name: "Kira sözleşmesi",
  pages: [{ page: 0, w: 595, h: 842, rotate: 0, llx: 0, lly: 0 }],
  slots: [
    { slot_id: "s1", role_name: "Kiracı", page: 0, rect_fraction: { x: 0.1, y: 0.8, w: 0.4, h: 0.1 }, appearance: policy(["name"]), color: "#1a73e8" },
    { slot_id: "s2", role_name: "Ev sahibi", page: 0, appearance: policy(["name", "Email", "title"]), color: "#d93025" },
  ],
  created_at: "2026-03-01T10:00:00+03:00",
  updated_at: "2026-03-01T10:00:00+03:00",
};

export const summary = (changes: Record<string, unknown> = {}): MockAnswer => ({
  ok: true,
  v: { ok: 0, failed: 0, skipped: 0, aborted_code: null, report_path: null, error_dirs: [], ...changes },
});

export const ev = {
  started: (total: number) => ({ type: "started", total, mode: "cached_pin_relogin" }),
  fileStarted: (index: number, total: number, name: string) => ({ type: "file_started", index, total, name }),
  succeeded: (index: number, output: string, took_ms: number, level = "B-T") => ({ type: "file_succeeded", index, output, took_ms, level }),
  failed: (index: number, name: string, code: string, reason_tr: string) => ({ type: "file_failed", index, name, code, reason_tr }),
  skipped: (index: number, name: string, reason_tr: string) => ({ type: "file_skipped", index, name, reason_tr }),
  aborted: (code: string, reason_tr: string, done: number) => ({ type: "batch_aborted", code, reason_tr, done }),
  finished: (ok: number, failed: number, skipped: number) => ({ type: "finished", ok, failed, skipped, elapsed_ms: 1200, report_ready: true }),
};

// A signed-in user with a card, a scan and the template list.
export function bulkRules(options: { pinGate?: string; templates?: unknown[] } = {}): MockRule[] {
  return [
    { cmd: "restore_session", answer: { ok: true, v: kSignedIn } },
    ...kCardReady,
    { cmd: "bulk_pick_paths", answer: { ok: true, v: ["/h/ali/Sözleşmeler"] } },
    { cmd: "bulk_scan", answer: { ok: true, v: kScanned } },
    { cmd: "template_list", answer: { ok: true, v: options.templates ?? [kTemplate] } },
    { cmd: "preview_appearance", answer: { ok: true, v: kPng1x1 } },
    { cmd: "bulk_pin_status", answer: { ok: true, v: options.pinGate ?? "ok" } },
    { cmd: "tsa_presets", answer: { ok: true, v: [] } },
    { cmd: "open_pdf", answer: { ok: true, v: openPdfReply(kScanned[1]!.path, Array.from({ length: 30 }, () => ({ width: 595, height: 842 }))) } },
  ];
}

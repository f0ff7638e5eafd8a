import { beforeEach, describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { bulkStore, initialBulkState, resetBulk, type BulkState } from "./bulkState";
import { estimateText, remainingEstimateMs, signBlockReason, signTimeAt, startBulkRun, withBatchEvent, withRunAnswer } from "./bulkRun";
import type { CertDto } from "../signing/tokenState";

const running: BulkState = { ...initialBulkState, signing: true, step: 3, pinModalOpen: true, bulkStep: "cert_check", level: "B-LT" };
const cert: CertDto = { thumbprint: "ab12", subject_cn: "AYŞE YILMAZ", issuer_cn: "Test ESHS", subject: "CN=AYŞE YILMAZ", issuer: "CN=Test ESHS", valid_from: "", valid_to: "", ckaid_hex: "01" };
const ready: BulkState = {
  ...initialBulkState,
  step: 3,
  docs: [{ path: "/a/1.pdf", name: "1.pdf", size_bytes: 1, page_count: 1, readable: true, encrypted: false, title: null }],
  selected: { "/a/1.pdf": true },
  templates: [{ id: "t1", name: "T", pages: [], slots: [] }],
  templateId: "t1",
  roleName: "Müdür",
  pin: "123456",
};

beforeEach(resetBulk);

describe("withBatchEvent", () => {
  const closed = { pinModalOpen: false, bulkStep: null };
  const stopped = { signing: false, progress: null, bulkStep: null };
  type Row = [string, Partial<BulkState>, Record<string, unknown>, Partial<BulkState>];
  test.each<Row>([
    ["started", {}, { type: "started", total: 3, mode: "cached_pin_relogin" }, { progress: { index: 0, total: 3, name: "" }, bulkStep: "pin_check" }],
    ["pin_gate", {}, { type: "pin_gate", gate: "warn_low", remaining_hint: null }, { pinGate: "warn_low" }],
    ["file_started with the dialog open", { bulkStep: "pin_check" }, { type: "file_started", index: 1, total: 3, name: "b.pdf" }, { progress: { index: 1, total: 3, name: "b.pdf" }, bulkStep: "signing" }],
    ["file_started with the dialog closed", { pinModalOpen: false, bulkStep: null }, { type: "file_started", index: 2, total: 3, name: "c.pdf" }, { progress: { index: 2, total: 3, name: "c.pdf" }, bulkStep: null }],
    [
      "file_succeeded",
      {},
      { type: "file_succeeded", index: 0, output: "C:\\d\\imzali\\a_imzali.pdf", took_ms: 412, level: "B-T" },
      { pinModalOpen: false, bulkStep: null, recentTookMs: [412], results: [{ index: 0, name: "a_imzali.pdf", status: "ok", output: "C:\\d\\imzali\\a_imzali.pdf", tookMs: 412, level: "B-T" }] },
    ],
    [
      "file_succeeded without a level keeps the run's",
      {},
      { type: "file_succeeded", index: 0, output: "/d/a.pdf", took_ms: 1 },
      { ...closed, recentTookMs: [1], results: [{ index: 0, name: "a.pdf", status: "ok", output: "/d/a.pdf", tookMs: 1, level: "B-LT" }] },
    ],
    ["file_failed", {}, { type: "file_failed", index: 1, name: "b.pdf", code: "BOZUK_PDF", reason_tr: "PDF bozuk" }, { ...closed, results: [{ index: 1, name: "b.pdf", status: "failed", code: "BOZUK_PDF", reason: "PDF bozuk" }] }],
    ["file_skipped", {}, { type: "file_skipped", index: 2, name: "c.pdf", reason_tr: "Var" }, { ...closed, results: [{ index: 2, name: "c.pdf", status: "skipped", reason: "Var" }] }],
    [
      "batch_aborted before any file, gate switched off",
      {},
      { type: "batch_aborted", code: "CERT_CONFIRM_REQUIRED_DISABLED", reason_tr: "Kapalı", done: 0 },
      { signing: false, step: 3, pinModalOpen: true, progress: null, bulkStep: null, abortedReason: "Kapalı", needsCertRiskConfirm: true, certRiskKind: "disabled" },
    ],
    [
      "batch_aborted before any file, revocation unverifiable",
      {},
      { type: "batch_aborted", code: "CERT_CONFIRM_REQUIRED_UNVERIFIABLE", reason_tr: "Doğrulanamadı", done: 0 },
      { ...stopped, abortedReason: "Doğrulanamadı", needsCertRiskConfirm: true, certRiskKind: "unverifiable" },
    ],
    [
      "batch_aborted before any file, invalid certificate",
      { needsCertRiskConfirm: true, certRiskKind: "disabled" },
      { type: "batch_aborted", code: "SERTIFIKA_GECERSIZ", reason_tr: "Geçersiz", done: 0 },
      { ...stopped, abortedReason: "Geçersiz", needsCertRiskConfirm: false, certRiskKind: null },
    ],
    [
      "batch_aborted after files",
      {},
      { type: "batch_aborted", code: "TOKEN_CIKARILDI", reason_tr: "Token çıkarıldı", done: 2 },
      { ...stopped, step: 4, pinModalOpen: false, abortedReason: "Token çıkarıldı", needsCertRiskConfirm: false },
    ],
    ["finished", {}, { type: "finished", ok: 2, failed: 1, skipped: 0, elapsed_ms: 9, report_ready: true }, { ok: 2, failed: 1, skipped: 0 }],
    ["an unknown event", {}, { type: "later" }, {}],
  ])("%s", (_, before, event, changes) => {
    const start = { ...running, ...before };
    expect(withBatchEvent(start, event)).toEqual({ ...start, ...changes });
  });
});

describe("withRunAnswer", () => {
  const summary = { ok: 0, failed: 0, skipped: 0, aborted_code: null, report_path: null, error_dirs: [] };
  test("a stop before any file leaves the step, progress and dialog as the events left them", () => {
    const after = withRunAnswer({ ...running, signing: false, abortedReason: "Kapalı" }, { ...summary, aborted_code: "CERT_CONFIRM_REQUIRED_DISABLED" });
    expect(after).toMatchObject({ step: 3, pinModalOpen: true, abortedReason: "Kapalı" });
  });
  test("a stop after signed files moves on with the code when no reason came", () => {
    const after = withRunAnswer(running, { ...summary, ok: 1, aborted_code: "PIN_HATASI", report_path: "/r.csv", error_dirs: ["/a/hatali"] });
    expect(after).toMatchObject({ step: 4, pinModalOpen: false, progress: null, signing: false, ok: 1, abortedReason: "PIN_HATASI", reportPath: "/r.csv", errorDirs: ["/a/hatali"] });
  });
});

describe("the estimate", () => {
  test.each([
    ["the mean of the last five times the files left", [1000, 2000, 3000, 4000, 5000, 6000], 10, 40_000, "~40 sn"],
    ["two minutes and more", [12_500], 10, 125_000, "~2 dk 5 sn"],
    ["under half a second shows a second", [100], 1, 100, "~1 sn"],
    ["no file yet", [], 3, null, "hesaplanıyor"],
    ["nothing left", [1000], 0, null, "hesaplanıyor"],
  ])("%s", (_, took, remaining, ms, text) => {
    expect(remainingEstimateMs(took, remaining)).toBe(ms);
    expect(estimateText(ms)).toBe(text);
  });
});

describe("signBlockReason", () => {
  type Row = [string, Partial<BulkState>, boolean, typeof cert | null, string | null];
  test.each<Row>([
    ["nobody signed in comes first", { ...ready, selected: {}, pinGate: "locked_refuse" }, false, null, "Toplu imzalamak için giriş yapın."],
    ["no document", { ...ready, selected: {} }, true, null, "İmzalanacak belge seçin."],
    ["no role", { ...ready, roleName: null }, true, null, "Şablon ve rol seçin."],
    ["no certificate", ready, true, null, "USB token takın ve sertifika seçin."],
    ["a locked token", { ...ready, pinGate: "locked_refuse", signing: true }, true, cert, "Token kilitli. ESHS'nizden PUK ile açmanız gerekiyor."],
    ["a run in progress", { ...ready, signing: true }, true, cert, "İmzalama sürüyor."],
    ["ready", ready, true, cert, null],
  ])("%s", (_, state, loggedIn, chosen, reason) => {
    expect(signBlockReason({ ...initialBulkState, ...state }, loggedIn, chosen)).toBe(reason);
  });
});

test.each([
  [Date.UTC(2026, 0, 1, 21, 5, 9), "2026-01-02T00:05:09+03:00"],
  [Date.UTC(2026, 11, 31, 20, 59, 59), "2026-12-31T23:59:59+03:00"],
])("signTimeAt(%d) is %s", (ms, text) => {
  expect(signTimeAt(ms)).toBe(text);
});

describe("startBulkRun", () => {
  test("at the final try without a confirmation it raises the warning and keeps the PIN", async () => {
    const sent = recordCalls(() => null);
    bulkStore.set({ ...ready, pinGate: "hard_stop_final_try", pinModalOpen: true });
    await startBulkRun(cert, false, false);
    expect(bulkStore.get()).toMatchObject({ needsFinalTryConfirm: true, pinModalOpen: false, pin: "123456", signing: false });
    expect(sent).toEqual([]);
  });

  test("takes the PIN out of the store before the call and keeps the run's paths", async () => {
    const sent = recordCalls(() => ({ ok: 1, failed: 0, skipped: 0, aborted_code: null, report_path: null, error_dirs: [] }));
    bulkStore.set(ready);
    const run = startBulkRun(cert, true, false);
    expect(bulkStore.get()).toMatchObject({ pin: "", signing: true, bulkStep: "cert_check", runPaths: ["/a/1.pdf"], signerCn: "AYŞE YILMAZ", esys: "Test ESHS" });
    await run;
    expect(sent[0]?.args).toMatchObject({ args: { pin: "123456", confirm_final_try: true, confirm_revocation_unavailable: false } });
    expect(bulkStore.get()).toMatchObject({ step: 4, signing: false, ok: 1 });
  });

  test.each([
    ["a text", "Zaten bir toplu imzalama işlemi sürüyor. Lütfen tamamlanmasını bekleyin.", "Zaten bir toplu imzalama işlemi sürüyor. Lütfen tamamlanmasını bekleyin."],
    ["an empty text", "", "Toplu imzalama tamamlanamadı. Lütfen tekrar deneyin."],
  ])("a rejected call with %s ends on step 4", async (_, value, text) => {
    recordCalls(() => new Rejection(value));
    bulkStore.set({ ...ready, pinModalOpen: true });
    await startBulkRun(cert, false, false);
    expect(bulkStore.get()).toMatchObject({ step: 4, signing: false, pinModalOpen: false, signError: text });
  });
});

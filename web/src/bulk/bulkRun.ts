// The run of step 3: what blocks it, the PIN dialog, the bulk_sign call and
// the batch events that move the screen while it runs.
import { callCommand, ProgressChannel } from "../ipc/bridge";
import { createStore } from "../lib/store";
import { refreshToken, type CertDto } from "../signing/tokenState";
import { timestampSourceForRequest } from "../tsa/tsaSelection";
import { bulkStore, chosenTemplate, initialBulkState, patchBulk, selectedDocPaths, type BulkState, type CertRiskKind, type PinGate } from "./bulkState";
import { outputPlacementArg } from "./outputPlacement";

export interface TsaPreset {
  id: string;
  label: string;
  url: string;
}

// The preset authorities, kept for naming the chosen one; read on entering step 3.
export const tsaPresetsStore = createStore<TsaPreset[]>([]);

export function enterSignStep(): void {
  void refreshToken();
  callCommand<PinGate>("bulk_pin_status").then(
    (gate) => patchBulk({ pinGate: gate, needsFinalTryConfirm: gate === "hard_stop_final_try" }),
    () => undefined,
  );
  callCommand<TsaPreset[]>("tsa_presets").then(
    (presets) => tsaPresetsStore.set(Array.isArray(presets) ? presets : []),
    () => undefined,
  );
}

export function signBlockReason(s: BulkState, loggedIn: boolean, cert: CertDto | null): string | null {
  if (!loggedIn) return "Toplu imzalamak için giriş yapın.";
  if (selectedDocPaths(s).length === 0) return "İmzalanacak belge seçin.";
  if (!chosenTemplate(s) || s.roleName === null) return "Şablon ve rol seçin.";
  if (!cert) return "USB token takın ve sertifika seçin.";
  if (s.pinGate === "locked_refuse") return "Token kilitli. ESHS'nizden PUK ile açmanız gerekiyor.";
  if (s.signing) return "İmzalama sürüyor.";
  return null;
}

export function openBulkPinDialog(loggedIn: boolean, cert: CertDto | null): void {
  const s = bulkStore.get();
  if (s.pinModalOpen || signBlockReason(s, loggedIn, cert) !== null) return;
  patchBulk({ pinModalOpen: true, abortedReason: null, bulkStep: null });
}

export function closeBulkPinDialog(): void {
  if (bulkStore.get().pinModalOpen) patchBulk({ pinModalOpen: false, pin: "", abortedReason: null, bulkStep: null });
}

export const setBulkPin = (pin: string): void => patchBulk({ pin });

export function certRiskKind(code: string): CertRiskKind | null {
  if (code === "CERT_CONFIRM_REQUIRED_DISABLED") return "disabled";
  if (code === "CERT_CONFIRM_REQUIRED_UNVERIFIABLE") return "unverifiable";
  return null;
}

// The current time at UTC+03:00, as the page's report writes it.
export function signTimeAt(nowMs: number): string {
  return `${new Date(nowMs + 3 * 3600 * 1000).toISOString().slice(0, 19)}+03:00`;
}

const afterLastSeparator = (path: string) => path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);

type Fields = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === "string" ? v : "");

export function withBatchEvent(s: BulkState, event: Fields): BulkState {
  const closed = { pinModalOpen: false, bulkStep: null };
  switch (event.type) {
    case "started":
      return { ...s, progress: { index: 0, total: num(event.total), name: "" }, bulkStep: "pin_check" };
    case "pin_gate":
      return { ...s, pinGate: str(event.gate) };
    case "file_started":
      return {
        ...s,
        progress: { index: num(event.index), total: num(event.total), name: str(event.name) },
        bulkStep: s.pinModalOpen ? "signing" : s.bulkStep,
      };
    case "file_succeeded": {
      const output = str(event.output);
      const tookMs = num(event.took_ms);
      const level = str(event.level) || s.level;
      const row = { index: num(event.index), name: afterLastSeparator(output), status: "ok" as const, output, tookMs, level };
      return { ...s, ...closed, recentTookMs: [...s.recentTookMs, tookMs], results: [...s.results, row] };
    }
    case "file_failed": {
      const row = { index: num(event.index), name: str(event.name), status: "failed" as const, code: str(event.code), reason: str(event.reason_tr) };
      return { ...s, ...closed, results: [...s.results, row] };
    }
    case "file_skipped": {
      const row = { index: num(event.index), name: str(event.name), status: "skipped" as const, reason: str(event.reason_tr) };
      return { ...s, ...closed, results: [...s.results, row] };
    }
    case "batch_aborted": {
      const kind = certRiskKind(str(event.code));
      const beforeFirst = num(event.done) === 0;
      return {
        ...s,
        signing: false,
        step: beforeFirst ? s.step : 4,
        pinModalOpen: beforeFirst ? s.pinModalOpen : false,
        progress: null,
        bulkStep: null,
        abortedReason: str(event.reason_tr),
        needsCertRiskConfirm: kind !== null,
        certRiskKind: kind,
      };
    }
    case "finished":
      return { ...s, ok: num(event.ok), failed: num(event.failed), skipped: num(event.skipped) };
    default:
      return s;
  }
}

export function applyBatchEvent(event: unknown): void {
  if (typeof event === "object" && event !== null) bulkStore.set(withBatchEvent(bulkStore.get(), event as Fields));
}

interface BulkSignSummary {
  ok: number;
  failed: number;
  skipped: number;
  aborted_code: string | null;
  report_path: string | null;
  error_dirs: string[];
}

export function withRunAnswer(s: BulkState, answer: BulkSignSummary): BulkState {
  const code = answer.aborted_code;
  const stoppedEmpty = typeof code === "string" && code !== "" && num(answer.ok) === 0;
  const next: BulkState = {
    ...s,
    signing: false,
    ok: num(answer.ok),
    failed: num(answer.failed),
    skipped: num(answer.skipped),
    reportPath: typeof answer.report_path === "string" ? answer.report_path : null,
    errorDirs: Array.isArray(answer.error_dirs) ? answer.error_dirs.filter((d) => typeof d === "string") : [],
    abortedReason: typeof code === "string" && code !== "" ? s.abortedReason || code : s.abortedReason,
  };
  return stoppedEmpty ? next : { ...next, step: 4, progress: null, pinModalOpen: false };
}

const kFreshRunFields = [
  "results",
  "recentTookMs",
  "progress",
  "ok",
  "failed",
  "skipped",
  "abortedReason",
  "canceled",
  "reportPath",
  "errorDirs",
  "signError",
  "needsFinalTryConfirm",
  "needsCertRiskConfirm",
] as const;

// A new attempt's outcome fields, as a new wizard has them.
function freshRun(): Pick<BulkState, (typeof kFreshRunFields)[number]> {
  return Object.fromEntries(kFreshRunFields.map((key) => [key, initialBulkState[key]])) as Pick<BulkState, (typeof kFreshRunFields)[number]>;
}

export interface RunCertificate {
  thumbprint: string;
  subject_cn: string;
  issuer_cn: string;
}

export async function startBulkRun(cert: RunCertificate, confirmFinalTry: boolean, confirmRevocation: boolean): Promise<void> {
  const s = bulkStore.get();
  if (s.signing) return;
  if (s.pinGate === "hard_stop_final_try" && !confirmFinalTry) {
    patchBulk({ needsFinalTryConfirm: true, pinModalOpen: false });
    return;
  }
  if (s.pinGate === "locked_refuse") return;
  const filePaths = selectedDocPaths(s);
  if (filePaths.length === 0 || s.templateId === null || s.roleName === null || s.pin === "") return;
  const pin = s.pin;
  const now = Date.now();
  bulkStore.set({
    ...s,
    ...freshRun(),
    pin: "",
    signing: true,
    step: 3,
    bulkStep: "cert_check",
    signerCn: cert.subject_cn,
    esys: cert.issuer_cn,
    signTime: signTimeAt(now),
    runPaths: filePaths,
  });
  const args = {
    file_paths: filePaths,
    template_id: s.templateId,
    role_name: s.roleName,
    cert_thumbprint: cert.thumbprint,
    overwrite_policy: s.overwrite,
    output_placement: outputPlacementArg(s, new Date(now)),
    confirm_final_try: confirmFinalTry,
    level: s.level,
    timestamp_source: timestampSourceForRequest(),
    confirm_revocation_unavailable: confirmRevocation,
    pin,
  };
  try {
    const answer = await callCommand<BulkSignSummary>("bulk_sign", { args, channel: new ProgressChannel(applyBatchEvent) });
    bulkStore.set(withRunAnswer(bulkStore.get(), answer ?? ({} as BulkSignSummary)));
  } catch (reason) {
    patchBulk({
      signing: false,
      step: 4,
      progress: null,
      pinModalOpen: false,
      signError: typeof reason === "string" && reason !== "" ? reason : "Toplu imzalama tamamlanamadı. Lütfen tekrar deneyin.",
    });
  }
}

export function cancelBulkRun(): void {
  patchBulk({ canceled: true });
  callCommand("bulk_cancel").catch(() => undefined);
}

// The remaining time: the mean of the last five files times the files left.
export function remainingEstimateMs(recentTookMs: number[], remaining: number): number | null {
  const last = recentTookMs.slice(-5);
  if (remaining <= 0 || last.length === 0) return null;
  return Math.round((last.reduce((a, b) => a + b, 0) / last.length) * remaining);
}

export function estimateText(ms: number | null): string {
  if (ms === null) return "hesaplanıyor";
  const s = Math.max(1, Math.round(ms / 1000));
  const m = Math.floor(s / 60);
  return m > 0 ? `~${m} dk ${s % 60} sn` : `~${s} sn`;
}

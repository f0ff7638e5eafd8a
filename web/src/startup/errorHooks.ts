// Page errors reach the native log; a fatal one also makes the main window
// visible, since the start-up handshake may never have happened.
import { forceShow, ignoreFailure } from "../ipc/commands";
import { cutText, errorText, plainText, reportClientError, reportFromValue } from "./clientReport";

const kReportedConsoleErrors = 50;

function positive(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : null;
}

export function reportFromErrorEvent(e: ErrorEvent) {
  const base = e.error !== undefined && e.error !== null ? reportFromValue(e.error) : null;
  const message = base?.message ?? (cutText(e.message ?? "") || "bilinmeyen hata");
  return {
    message,
    stack: base?.stack ?? null,
    url: e.filename ? cutText(e.filename) : null,
    line: positive(e.lineno),
    col: positive(e.colno),
  };
}

export function installErrorHooks(): void {
  window.addEventListener("error", (e) => {
    reportClientError(reportFromErrorEvent(e));
    ignoreFailure(forceShow());
  });
  window.addEventListener("unhandledrejection", (e) => {
    reportClientError(reportFromValue(e.reason, "unhandledrejection: "));
    ignoreFailure(forceShow());
  });
}

export function installConsoleHook(): void {
  const previous = console.error.bind(console);
  let reported = 0;
  console.error = (...args: unknown[]) => {
    previous(...args);
    if (reported >= kReportedConsoleErrors) return;
    reported += 1;
    const firstError = args.find((a): a is Error => a instanceof Error);
    reportClientError({
      message: cutText(`console.error: ${args.map((a) => (a instanceof Error ? errorText(a) : plainText(a))).join(" ")}`),
      stack: firstError?.stack ? cutText(firstError.stack) : null,
      url: null,
      line: null,
      col: null,
    });
  };
}

// Turning page errors into reports for the native application log.
import { logClientError, type ClientError } from "../ipc/commands";

const kCutAt = 8000;

export function cutText(text: string): string {
  return text.length > kCutAt ? `${text.slice(0, kCutAt)}...` : text;
}

export function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

// The text of one value: an error as "name: message", a text as itself,
// anything else as its JSON text, or its plain text when JSON gives nothing.
export function errorText(error: Error): string {
  return `${error.name}: ${error.message}`;
}

export function describeValue(value: unknown): string {
  if (value instanceof Error) return errorText(value);
  if (typeof value === "string") return value;
  try {
    const json = JSON.stringify(value);
    if (typeof json === "string") return json;
  } catch {
    // Falls through to the plain text.
  }
  return plainText(value);
}

export function reportFromValue(value: unknown, prefix = ""): ClientError {
  return {
    message: cutText(prefix + describeValue(value)),
    stack: value instanceof Error && typeof value.stack === "string" ? cutText(value.stack) : null,
    url: null,
    line: null,
    col: null,
  };
}

export function reportClientError(report: ClientError): void {
  const cut = (text: string | null) => (text === null ? null : cutText(text));
  logClientError({
    message: cutText(report.message),
    stack: cut(report.stack),
    url: cut(report.url),
    line: report.line,
    col: report.col,
  }).catch(() => undefined);
}

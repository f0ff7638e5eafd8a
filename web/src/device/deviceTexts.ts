// The device view's texts that depend on the token's state.
import type { TokenStatus } from "../signing/tokenState";

const kMediumDate = new Intl.DateTimeFormat("tr-TR", { dateStyle: "medium" });

// A certificate date for the Turkish locale; a text that is no date stays as it is.
export function deviceDate(text: string): string {
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? text : kMediumDate.format(at);
}

export function driverSummary(status: TokenStatus | null): string {
  if (!status?.middleware_found) return "Bulunamadı";
  return status.middleware || "Bulundu";
}

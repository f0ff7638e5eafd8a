// The outcome of the last attempt as the PIN dialog shows it. A success shows
// in the token panel, the two confirmations by their own blocks.
import type { SigningNotice } from "./signingStore";

export function pinIncorrectText(notice: Extract<SigningNotice, { kind: "pin-incorrect" }>): string {
  const base = "PIN hatalı. Lütfen kontrol edip tekrar deneyin.";
  if (notice.remainingHint !== null) return `${base} Kalan deneme: ${notice.remainingHint}.`;
  return notice.countLow ? `${base} Deneme hakkınız azaldı.` : base;
}

export function PinNotice({ notice }: { notice: SigningNotice | null }) {
  switch (notice?.kind) {
    case "info":
      return (
        <p className="token-panel__notice" role="status">
          {notice.message}
        </p>
      );
    case "error":
      return (
        <p className="token-panel__notice token-panel__notice--err" role="alert">
          {notice.message}
        </p>
      );
    case "pin-incorrect":
      // On the final try the dialog's final-try warning takes over.
      if (notice.finalTry) return null;
      return (
        <p className="token-panel__notice token-panel__notice--err" role="alert">
          {pinIncorrectText(notice)}
        </p>
      );
    default:
      return null;
  }
}

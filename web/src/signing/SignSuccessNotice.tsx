// The token panel's line after a signature was written.
import type { SigningNotice } from "./signingStore";

const kTimestampedLevels = ["B-T", "B-LT", "B-LTA"];

export function SignSuccessNotice({ notice }: { notice: SigningNotice | null }) {
  if (notice?.kind !== "success") return null;
  const lead = kTimestampedLevels.includes(notice.achievedLevel)
    ? "Belge imzalandı, zaman damgası eklendi ve kaydedildi: "
    : "Belge imzalandı ve kaydedildi: ";
  return (
    <>
      <p className="token-panel__notice token-panel__notice--ok" role="status">
        {lead}
        <code>{notice.outputPath}</code>
      </p>
      {notice.timestampDegraded !== null && (
        <p className="token-panel__notice token-panel__notice--warn" role="status">
          {notice.timestampDegraded}
        </p>
      )}
    </>
  );
}

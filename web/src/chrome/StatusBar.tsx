// The status bar: "Hazır", or the last signed output's path, which a click
// copies to the clipboard.
import { useEffect, useRef, useState } from "react";
import { ProfileButton } from "../account/ProfileButton";
import { copyText } from "../lib/clipboard";
import { useStore } from "../lib/store";
import { statusNoteStore } from "../nav/statusNote";
import { signingStore } from "../signing/signingStore";

const kCopyShownMs = 2500;

function OutputPathButton({ path }: { path: string }) {
  const [copy, setCopy] = useState<"idle" | "copied" | "failed">("idle");
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const onClick = async () => {
    const copied = await copyText(path);
    setCopy(copied ? "copied" : "failed");
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopy("idle"), kCopyShownMs);
  };
  const text = {
    idle: `İmzalı çıktı: ${path}`,
    copied: "İmzalı çıktı yolu panoya kopyalandı ✓",
    failed: `Panoya kopyalanamadı, yolu elle seçin: ${path}`,
  }[copy];
  return (
    <button
      type="button"
      className="statusbar__path"
      title={`İmzalı çıktı yolu (tıklayın: panoya kopyalar): ${path}`}
      onClick={() => void onClick()}
    >
      {text}
    </button>
  );
}

export function StatusBar() {
  const { lastOutputPath } = useStore(signingStore);
  const note = useStore(statusNoteStore);
  return (
    <div className="statusbar">
      <div className="statusbar__status" role="status" aria-label="Durum çubuğu">
        {note !== null ? (
          <span className="statusbar__text">{note}</span>
        ) : lastOutputPath === null ? (
          <span className="statusbar__text">Hazır</span>
        ) : (
          // A new path starts afresh: idle text, no pending timer.
          <OutputPathButton key={lastOutputPath} path={lastOutputPath} />
        )}
      </div>
      <span className="statusbar__spacer" />
      <ProfileButton />
    </div>
  );
}

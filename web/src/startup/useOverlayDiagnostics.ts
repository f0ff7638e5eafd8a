// A diagnostic line in the native log whenever the dialog slot changes, with
// the overlays actually in the page, to tell stuck backdrops apart.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { navigationStore } from "../nav/navigation";
import { verificationStore } from "../verification/verificationStore";
import { reportClientError } from "./clientReport";

function count(selector: string): number {
  return document.querySelectorAll(selector).length;
}

export function useOverlayDiagnostics(): void {
  const kind = useStore(navigationStore).dialog.kind;
  const detail = String(useStore(verificationStore).detail);
  useEffect(() => {
    // The PIN dialog joins with its screen.
    const pin = false;
    const dom = `dom[dlg=${count(".dialog__backdrop")},onb=${count(".onboarding__backdrop")},bulk=${count(".bulk-modal-backdrop, .bulk-preview__backdrop")}]`;
    reportClientError({
      message: `diag:overlay dialog=${kind} sigDetail=${detail} pin=${pin} ${dom}`,
      stack: null,
      url: null,
      line: null,
      col: null,
    });
  }, [kind, detail]);
}

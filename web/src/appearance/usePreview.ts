// The native preview of a policy: 300 ms after the editor mounts and after
// the last change of its inputs, or at once on request. Only the latest
// request may write its answer or clear the busy flag.
import { useCallback, useEffect, useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import type { AppearancePolicy } from "../viewer/workspaceStore";
import { withoutEmailLines } from "./withoutEmailLines";

export const kPreviewDelayMs = 300;

export interface PreviewSize {
  widthPt: number;
  heightPt: number;
}

export function usePreview(policy: AppearancePolicy, size: PreviewSize, onPreviewPng: (png: string) => void) {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const counter = useRef(0);
  const latest = useRef({ policy, size, onPreviewPng });
  latest.current = { policy, size, onPreviewPng };

  const run = useCallback(async () => {
    counter.current += 1;
    const mine = counter.current;
    setBusy(true);
    setFailed(false);
    const { policy: p, size: s, onPreviewPng: deliver } = latest.current;
    try {
      const png = await callCommand<unknown>("preview_appearance", {
        policy: withoutEmailLines(p),
        widthPt: s.widthPt,
        heightPt: s.heightPt,
      });
      // Only a base64 text becomes a picture; any other answer is a failed preview.
      if (typeof png !== "string" || !/^[A-Za-z0-9+/]+=*$/.test(png)) throw new Error("not a PNG in base64");
      if (counter.current === mine) deliver(`data:image/png;base64,${png}`);
    } catch {
      if (counter.current === mine) setFailed(true);
    } finally {
      if (counter.current === mine) setBusy(false);
    }
  }, []);

  useEffect(() => {
    const timer = window.setTimeout(() => void run(), kPreviewDelayMs);
    return () => window.clearTimeout(timer);
  }, [policy, size.widthPt, size.heightPt, onPreviewPng, run]);

  return { busy, failed, run };
}

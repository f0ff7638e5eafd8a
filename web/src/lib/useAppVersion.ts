// The installed version, asked each time the caller is shown; "…" until known.
import { useEffect, useState } from "react";
import { appVersion } from "../ipc/commands";

export function useAppVersion(): string {
  const [version, setVersion] = useState("…");
  useEffect(() => {
    let shown = true;
    appVersion().then(
      (v) => shown && typeof v === "string" && setVersion(v),
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, []);
  return version;
}

// The signatures panel of the home and document views: it verifies the open
// document again whenever its path or its hash changes. Any other view shows
// the store as it is.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { navigationStore } from "../nav/navigation";
import { useActiveWorkspace } from "../viewer/workspaceStore";
import { SignaturesPanel } from "./SignaturesPanel";
import { resetVerification, verifyOpenDocument } from "./verificationStore";

export function OpenDocumentSignaturesPanel() {
  const { view } = useStore(navigationStore);
  const { pdf } = useActiveWorkspace();
  const onDocument = view.kind === "home" || view.kind === "document";
  const path = onDocument ? (pdf?.path ?? null) : null;
  const hash = onDocument ? pdf?.sha256 : undefined;
  useEffect(() => {
    if (!onDocument) return;
    if (path === null) resetVerification();
    else void verifyOpenDocument(path);
  }, [onDocument, path, hash]);
  return <SignaturesPanel />;
}

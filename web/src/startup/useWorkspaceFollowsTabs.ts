// The shown view decides the active document workspace; closed document
// tabs take their workspaces with them. Activation runs first, so a closed
// shown tab's workspace is never shown once removed.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { navigationStore, type View } from "../nav/navigation";
import { kTemplateWorkspace, kVerifyWorkspace, workspaces } from "../viewer/workspaceStore";

function activateFor(view: View): void {
  if (view.kind === "document") workspaces.activate(view.docId);
  else if (view.kind === "home") workspaces.activate(null);
  else if (view.kind === "templates") workspaces.ensureAndActivate(kTemplateWorkspace);
  else if (view.kind === "verify") workspaces.ensureAndActivate(kVerifyWorkspace);
}

export function useWorkspaceFollowsTabs(): void {
  const { view, tabs } = useStore(navigationStore);

  useEffect(() => activateFor(view), [view]);

  useEffect(() => {
    const open = new Set(tabs.flatMap((tab) => (tab.kind === "document" ? [tab.docId] : [])));
    for (const key of workspaces.keys()) {
      if (!key.startsWith("__") && !open.has(key)) workspaces.remove(key);
    }
    // Removing the active workspace makes another one active; the view
    // decides again, so home never shows a document.
    activateFor(navigationStore.get().view);
  }, [tabs]);
}

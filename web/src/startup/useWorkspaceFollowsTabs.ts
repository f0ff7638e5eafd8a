// The shown view decides the active document workspace; closed document
// tabs take their workspaces with them. Activation runs first, so a closed
// shown tab's workspace is never shown once removed.
import { useEffect } from "react";
import { useStore } from "../lib/store";
import { navigationStore } from "../nav/navigation";
import { kTemplateWorkspace, kVerifyWorkspace, workspaces } from "../viewer/workspaceStore";

export function useWorkspaceFollowsTabs(): void {
  const { view, tabs } = useStore(navigationStore);

  useEffect(() => {
    if (view.kind === "document") workspaces.activate(view.docId);
    else if (view.kind === "home") workspaces.activate(null);
    else if (view.kind === "templates") workspaces.ensureAndActivate(kTemplateWorkspace);
    else if (view.kind === "verify") workspaces.ensureAndActivate(kVerifyWorkspace);
  }, [view]);

  useEffect(() => {
    const open = new Set(tabs.flatMap((tab) => (tab.kind === "document" ? [tab.docId] : [])));
    for (const key of workspaces.keys()) {
      if (!key.startsWith("__") && !open.has(key)) workspaces.remove(key);
    }
  }, [tabs]);
}

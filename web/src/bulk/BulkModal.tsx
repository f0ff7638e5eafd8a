// A modal dialog of the wizard: the application frame, portalled over the
// window, and only while the bulk view is the one shown (its hidden pane
// keeps the wizard's state, not its dialogs).
import { createPortal } from "react-dom";
import type { ComponentProps } from "react";
import { DialogFrame } from "../dialogs/DialogFrame";
import { useStore } from "../lib/store";
import { navigationStore } from "../nav/navigation";

export const useBulkViewShown = (): boolean => useStore(navigationStore).view.kind === "bulk";

export function BulkModal(props: ComponentProps<typeof DialogFrame>) {
  const shown = useBulkViewShown();
  return shown ? createPortal(<DialogFrame {...props} />, document.body) : null;
}

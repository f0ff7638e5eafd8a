// A modal dialog of the wizard: the application frame, portalled over the window.
import { createPortal } from "react-dom";
import type { ComponentProps } from "react";
import { DialogFrame } from "../dialogs/DialogFrame";

export function BulkModal(props: ComponentProps<typeof DialogFrame>) {
  return createPortal(<DialogFrame {...props} />, document.body);
}

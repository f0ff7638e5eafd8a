// A dialog with a title, a body and the single action "Kapat".
import type { ReactNode } from "react";
import { nav } from "../nav/navigation";
import { DialogFrame } from "./DialogFrame";

export function PlainDialog({ title, children }: { title: string; children: ReactNode }) {
  return (
    <DialogFrame
      title={title}
      onDismiss={nav.closeDialog}
      actions={
        <button type="button" className="button button--primary" onClick={nav.closeDialog}>
          Kapat
        </button>
      }
    >
      {children}
    </DialogFrame>
  );
}

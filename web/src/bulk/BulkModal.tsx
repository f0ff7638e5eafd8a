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

interface QuestionProps {
  title: string;
  text: string;
  confirmLabel: string;
  danger?: boolean;
  onConfirm(): void;
  onCancel(): void; // "Vazgeç" and Escape
}

// A yes-or-no question of the wizard.
export function BulkQuestion({ title, text, confirmLabel, danger = false, onConfirm, onCancel }: QuestionProps) {
  return (
    <BulkModal
      title={title}
      onDismiss={onCancel}
      actions={
        <>
          <button type="button" className="button" onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className={danger ? "button bulk-danger" : "button button--primary"} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </>
      }
    >
      <p>{text}</p>
    </BulkModal>
  );
}

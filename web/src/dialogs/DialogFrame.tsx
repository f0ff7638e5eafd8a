// The frame the application dialogs share: a backdrop over the window and a
// centred modal box named by its title.
import { useId, useRef, type ReactNode } from "react";
import { useDialogFocusTrap } from "../lib/dialogFocusTrap";

interface Props {
  title: string;
  label?: string; // the accessible name when it is not the title

  onDismiss(): void; // Escape, and a click on the backdrop unless onBackdrop is given
  onBackdrop?(): void;
  actions?: ReactNode; // dialogs whose forms carry their own actions leave it out
  children: ReactNode;
}

export function DialogFrame({ title, label, onDismiss, onBackdrop = onDismiss, actions, children }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useDialogFocusTrap(box, onDismiss);
  return (
    <div
      className="dialog__backdrop"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) onBackdrop();
      }}
    >
      <div
        ref={box}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={label === undefined ? titleId : undefined}
        tabIndex={-1}
      >
        <h2 id={titleId} className="dialog__title">
          {title}
        </h2>
        <div className="dialog__body">{children}</div>
        {actions && <div className="dialog__actions">{actions}</div>}
      </div>
    </div>
  );
}

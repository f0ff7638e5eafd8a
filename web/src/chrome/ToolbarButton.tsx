// A toolbar button: an icon above a short label, with a tooltip.
import { Icon, type IconName } from "./icons";

interface Props {
  label: string;
  ariaLabel?: string;
  hint?: string;
  icon: IconName;
  disabled?: boolean;
  pressed?: boolean;
  onClick(): void;
}

export function ToolbarButton({ label, ariaLabel, hint, icon, disabled = false, pressed, onClick }: Props) {
  const classes = ["toolbar-button", pressed ? "toolbar-button--pressed" : ""].filter(Boolean).join(" ");
  return (
    <button
      type="button"
      className={classes}
      aria-label={ariaLabel ?? label}
      title={hint ?? label}
      disabled={disabled}
      aria-disabled={disabled || undefined}
      aria-pressed={pressed}
      onClick={onClick}
    >
      <Icon name={icon} />
      <span className="toolbar-button__label">{label}</span>
    </button>
  );
}

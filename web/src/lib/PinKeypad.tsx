// The on-screen keypad of a PIN field: digits append, "Temizle" empties,
// "⌫" removes the last character. `read` gives the PIN as it is now, so quick
// presses build on each other.
interface Props {
  read(): string;
  empty: boolean;
  disabled: boolean;
  onChange(pin: string): void;
  wideClass?: string; // extra class of the two wide keys
}

export function PinKeypad({ read, empty, disabled, onChange, wideClass = "" }: Props) {
  const wide = `pin-modal__key ${wideClass}`.trim();
  const digit = (d: string) => (
    <button key={d} type="button" className="pin-modal__key" disabled={disabled} onClick={() => onChange(read() + d)}>
      {d}
    </button>
  );
  return (
    <div className="pin-modal__keypad" role="group" aria-label="Sayısal tuş takımı">
      {["1", "2", "3", "4", "5", "6", "7", "8", "9"].map(digit)}
      <button type="button" className={wide} disabled={disabled || empty} onClick={() => onChange("")}>
        Temizle
      </button>
      {digit("0")}
      <button type="button" className={wide} aria-label="Sil" disabled={disabled || empty} onClick={() => onChange(Array.from(read()).slice(0, -1).join(""))}>
        ⌫
      </button>
    </div>
  );
}

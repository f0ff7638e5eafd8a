// The "Beni hatırla" choice with its small print, shared by sign-in and registration.
interface Props {
  checked: boolean;
  disabled: boolean;
  onChange(checked: boolean): void;
}

export function RememberMeBox({ checked, disabled, onChange }: Props) {
  return (
    <label className="auth__remember">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        Beni hatırla
        <small>
          Oturum bu cihazın anahtar zincirinde saklanır; şifreniz bu cihazda saklanmaz. Ortak kullanılan
          bilgisayarlarda işaretlemeyin.
        </small>
      </span>
    </label>
  );
}

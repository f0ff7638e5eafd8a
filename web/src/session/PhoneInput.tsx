// A mobile number entry: the country's flag and prefix with the country list
// laid invisibly over them, and the number grouped as it is typed.
import { countryDialCodes, dialCodeOf, formatPhone } from "./phone";

interface Props {
  country: string;
  onCountryChange(country: string): void;
  value: string; // as shown
  onChange(value: string): void;
  autoFocus?: boolean;
  disabled?: boolean;
}

const kRegionalIndicatorA = 127462;

export const countryFlag = (code: string): string =>
  String.fromCodePoint(...[...code.toUpperCase()].map((letter) => kRegionalIndicatorA + letter.charCodeAt(0) - 65));

function turkishRegionNames(): Intl.DisplayNames | null {
  try {
    return new Intl.DisplayNames(["tr"], { type: "region" });
  } catch {
    return null;
  }
}
const regionNames = turkishRegionNames();

export function countryName(code: string): string {
  try {
    return regionNames?.of(code) ?? code;
  } catch {
    return code;
  }
}

export function PhoneInput({ country, onCountryChange, value, onChange, autoFocus, disabled }: Props) {
  const { code, prefix } = dialCodeOf(country);
  return (
    <span className="auth__phone">
      <span className="auth__phone-cc">
        <span className="auth__phone-flag" aria-hidden="true">
          {countryFlag(code)}
        </span>
        <span aria-hidden="true">{prefix}</span>
        <select
          className="auth__phone-select"
          aria-label="Ülke kodu"
          value={code}
          disabled={disabled}
          onChange={(e) => {
            const next = e.target.value;
            onCountryChange(next);
            onChange(formatPhone(value, next));
          }}
        >
          {countryDialCodes.map((row) => (
            <option key={row.code} value={row.code}>
              {`${countryFlag(row.code)} ${countryName(row.code)} ${row.prefix}`}
            </option>
          ))}
        </select>
      </span>
      <input
        type="tel"
        inputMode="numeric"
        autoComplete="tel-national"
        aria-label={`Telefon numarası (${prefix})`}
        placeholder={code === "TR" ? "555 123 45 67" : "123 456 789"}
        value={value}
        autoFocus={autoFocus}
        disabled={disabled}
        onChange={(e) => onChange(formatPhone(e.target.value, code))}
      />
    </span>
  );
}

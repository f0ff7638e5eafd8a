// Mobile numbers by country: the digits the user typed, grouped for the eye
// and handed on in international form.

export interface DialCode {
  code: string; // ISO 3166-1 alpha-2
  prefix: string; // with its plus sign
}

// The first row is the default and the fallback for an unknown code. Two rows
// share +1 and two share +7; each is its own choice.
const kDialCodeRows: [string, string][] = [
  ["TR", "+90"], ["US", "+1"], ["GB", "+44"], ["DE", "+49"], ["FR", "+33"],
  ["NL", "+31"], ["IT", "+39"], ["ES", "+34"], ["AZ", "+994"], ["SA", "+966"],
  ["AE", "+971"], ["RU", "+7"], ["UA", "+380"], ["GR", "+30"], ["BG", "+359"],
  ["RO", "+40"], ["GE", "+995"], ["KZ", "+7"], ["TM", "+993"], ["UZ", "+998"],
  ["KG", "+996"], ["SE", "+46"], ["NO", "+47"], ["AT", "+43"], ["CH", "+41"],
  ["BE", "+32"], ["PL", "+48"], ["CZ", "+420"], ["AU", "+61"], ["CA", "+1"],
  ["BR", "+55"], ["CN", "+86"], ["JP", "+81"], ["KR", "+82"], ["IN", "+91"],
];
export const countryDialCodes: readonly DialCode[] = kDialCodeRows.map(([code, prefix]) => ({ code, prefix }));

const kTurkishNationalLength = 10;
const kMinNationalLength = 6;
const kMaxE164Digits = 15;

export const dialCodeOf = (country: string): DialCode =>
  countryDialCodes.find((row) => row.code === country) ?? countryDialCodes[0]!;

const prefixDigits = (country: string) => dialCodeOf(country).prefix.slice(1);
const isTurkey = (country: string) => dialCodeOf(country).code === "TR";

function maxNationalLength(country: string): number {
  return isTurkey(country) ? kTurkishNationalLength : kMaxE164Digits - prefixDigits(country).length;
}

// The national digits of whatever was typed: an international "00" or the
// country's own prefix and a trunk "0" are dropped, the rest cut to size.
export function normalizePhoneDigits(text: string, country: string): string {
  let digits = text.replace(/[^0-9]/g, "");
  if (digits.startsWith("00")) digits = digits.slice(2);
  const prefix = prefixDigits(country);
  if (digits.startsWith(prefix) && digits.length - prefix.length >= kMinNationalLength) {
    digits = digits.slice(prefix.length);
  }
  if (digits.startsWith("0")) digits = digits.slice(1);
  return digits.slice(0, maxNationalLength(country));
}

// What the field shows: "555 123 45 67" for Turkey, groups of three elsewhere.
export function formatPhoneDigits(digits: string, country: string): string {
  const groups: string[] = [];
  if (isTurkey(country)) {
    let at = 0;
    for (const size of [3, 3, 2, 2]) {
      groups.push(digits.slice(at, at + size));
      at += size;
    }
  } else {
    for (let at = 0; at < digits.length; at += 3) groups.push(digits.slice(at, at + 3));
  }
  return groups.filter((g) => g !== "").join(" ");
}

export const formatPhone = (text: string, country: string): string =>
  formatPhoneDigits(normalizePhoneDigits(text, country), country);

export function isValidPhone(text: string, country: string): boolean {
  const length = normalizePhoneDigits(text, country).length;
  if (isTurkey(country)) return length === kTurkishNationalLength;
  return length >= kMinNationalLength && length <= maxNationalLength(country);
}

export function toE164(text: string, country: string): string | null {
  if (!isValidPhone(text, country)) return null;
  return dialCodeOf(country).prefix + normalizePhoneDigits(text, country);
}

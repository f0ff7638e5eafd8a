import { describe, expect, test } from "vitest";
import { countryDialCodes, formatPhone, isValidPhone, normalizePhoneDigits, toE164 } from "./phone";

describe("phone numbers", () => {
  test.each([
    ["TR", "0555 123 45 67", "555 123 45 67", "+905551234567"],
    ["TR", "+90 555 123 45 67", "555 123 45 67", "+905551234567"],
    ["TR", "0090 555 123 45 67", "555 123 45 67", "+905551234567"],
    ["TR", "905551234567", "555 123 45 67", "+905551234567"],
    ["TR", "5551234567890", "555 123 45 67", "+905551234567"],
    ["TR", "0", "", null],
    ["TR", "55512", "555 12", null],
    ["TR", "555 123 45 6", "555 123 45 6", null],
    ["DE", "0151 2345 6789", "151 234 567 89", "+4915123456789"],
    ["DE", "01512", "151 2", null],
    ["DE", "151234", "151 234", "+49151234"],
    // A prefix is only taken off when a national number of six digits would remain.
    ["DE", "4912345", "491 234 5", "+494912345"],
    ["DE", "49123456", "123 456", "+49123456"],
    ["US", "2345678901234567", "234 567 890 123 45", "+123456789012345"],
    ["AZ", "1234567890123456", "123 456 789 012", "+994123456789012"],
  ])("%s %j shows %j and sends %j", (country, typed, shown, sent) => {
    expect(formatPhone(typed, country)).toBe(shown);
    expect(toE164(typed, country)).toBe(sent);
    expect(isValidPhone(typed, country)).toBe(sent !== null);
  });

  test("a change of country keeps the digits and groups them by the new rules", () => {
    const shown = formatPhone("555 123 45 67", "US");
    expect(shown).toBe("555 123 456 7");
    expect(toE164(shown, "US")).toBe("+15551234567");
  });

  test("an unknown country is read as the first row", () => {
    expect(normalizePhoneDigits("+90 555 123 45 67 8", "XX")).toBe("5551234567");
    expect(countryDialCodes[0]).toEqual({ code: "TR", prefix: "+90" });
    expect(countryDialCodes).toHaveLength(35);
  });
});

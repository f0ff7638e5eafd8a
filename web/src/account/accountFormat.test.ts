import { describe, expect, it } from "vitest";
import { daysUntil, formatDateTime, longTurkishDate, memberDisplayName, orgErrorText, orgRoleLabel } from "./accountFormat";

describe("account texts", () => {
  it.each([
    ["OWNER", "Sahip"],
    ["ADMIN", "Yönetici"],
    ["MEMBER", "Üye"],
    ["BILLING", "BILLING"],
    ["owner", "owner"],
    [null, "—"],
    [undefined, "—"],
  ])("role %s reads %s", (role, label) => expect(orgRoleLabel(role)).toBe(label));

  it.each([
    [{ id: "u1", email: "a@b.c", first_name: " Ayşe ", last_name: "Kaya" }, "Ayşe  Kaya"],
    [{ id: "u1", email: "a@b.c", first_name: "", last_name: "Kaya" }, "Kaya"],
    [{ id: "u1", email: "a@b.c", first_name: null, last_name: null }, "a@b.c"],
    [{ id: "u1", email: null, first_name: null, last_name: "" }, "u1"],
    [null, "—"],
  ])("member %j is named %s", (user, name) => expect(memberDisplayName(user)).toBe(name));

  it.each([
    [{ message_tr: "Bu kişi zaten organizasyon üyesi.", code: "X" }, "Bu kişi zaten organizasyon üyesi."],
    [{ message_tr: "", code: "X" }, "İşlem tamamlanamadı. Lütfen tekrar deneyin."],
    ["Sunucuya ulaşılamadı.", "İşlem tamamlanamadı. Lütfen tekrar deneyin."],
    [null, "İşlem tamamlanamadı. Lütfen tekrar deneyin."],
  ])("organisation error %j reads %s", (error, text) => expect(orgErrorText(error)).toBe(text));
});

describe("account dates", () => {
  const now = Date.parse("2026-03-05T12:00:00Z");
  it.each([
    ["2026-05-04T12:00:00Z", 60],
    ["2026-05-05T12:00:00Z", 61],
    ["2026-05-05T11:59:59Z", 60],
    ["2026-03-04T12:00:00Z", -1],
    ["2026-03-05T11:00:00Z", -1],
    ["yarın", null],
    ["", null],
  ])("%s is %s days away", (date, days) => expect(daysUntil(date, now)).toBe(days));

  it("writes local date and time with two digits, nothing for a non-date", () => {
    const local = new Date(2026, 2, 5, 9, 7);
    expect(formatDateTime(local.toISOString())).toBe("05.03.2026 09:07");
    expect(formatDateTime("not a date")).toBe("");
    expect(formatDateTime(null)).toBe("");
  });

  it("writes the long Turkish date, a non-date unchanged", () => {
    expect(longTurkishDate(new Date(2026, 2, 5, 12).toISOString())).toBe("5 Mart 2026");
    expect(longTurkishDate(new Date(2026, 7, 31, 12).toISOString())).toBe("31 Ağustos 2026");
    expect(longTurkishDate("süresiz")).toBe("süresiz");
  });
});

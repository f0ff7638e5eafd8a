import { describe, expect, test } from "vitest";
import { meetsPasswordRule, validateRegistration, type RegistrationFields } from "./registration";

const kValid: RegistrationFields = {
  firstName: "Ayşe",
  lastName: "Yılmaz",
  email: "ayse@ornek.com.tr",
  phone: "555 123 45 67",
  country: "TR",
  password: "Parola1234",
};
const kPasswordMessage = "Şifre en az 10 karakter olmalı; bir büyük harf, bir küçük harf ve bir rakam içermeli.";

describe("validateRegistration", () => {
  // Each row breaks its own check and every later one, so the order shows.
  test.each<[string, Partial<RegistrationFields>, string | null]>([
    ["a blank last name", { lastName: "  ", email: "x", phone: "1", password: "" }, "Ad ve soyad zorunludur."],
    ["an empty first name", { firstName: "" }, "Ad ve soyad zorunludur."],
    ["an e-mail without a dot after the at sign", { email: "ayse@ornek", phone: "1", password: "" }, "Geçerli bir e-posta adresi girin."],
    ["an e-mail with a space", { email: "ay se@ornek.com" }, "Geçerli bir e-posta adresi girin."],
    ["an e-mail with two at signs", { email: "a@b@c.com" }, "Geçerli bir e-posta adresi girin."],
    ["nine Turkish digits", { phone: "555 123 45 6", password: "" }, "Telefon numarası eksik. Örnek: 555 123 45 67"],
    ["five German digits", { country: "DE", phone: "151 23", password: "" }, "Telefon numarası eksik veya geçersiz."],
    ["a weak password", { password: "parola1234" }, kPasswordMessage],
    ["all valid, e-mail and names padded", { firstName: " Ayşe ", email: " ayse@ornek.com.tr " }, null],
  ])("%s", (_name, change, message) => {
    expect(validateRegistration({ ...kValid, ...change })).toBe(message);
  });
});

describe("password rule", () => {
  test.each([
    ["Parola1234", true],
    ["aB3aaaaaaa", true],
    ["parola1234", false], // no capital A to Z
    ["ParolaAbcd", false], // no digit
    ["PAROLA1234", false], // no small letter
    ["Şifreniz12", false], // its only capital is Ş
    ["şifreniz12Ğ", false],
    ["Parola123", false], // nine characters
    [" Parola123", true], // not trimmed
  ])("%j: %s", (password, passes) => {
    expect(meetsPasswordRule(password)).toBe(passes);
  });
});

// What the page checks of a registration before the native side sees it.
import { dialCodeOf, isValidPhone } from "./phone";

export const kPasswordMinLength = 10;
export const passwordRuleText = `Şifre en az ${kPasswordMinLength} karakter olmalı; bir büyük harf, bir küçük harf ve bir rakam içermeli.`;

export interface RegistrationFields {
  firstName: string;
  lastName: string;
  email: string;
  phone: string; // as shown
  country: string;
  password: string;
}

const kEmailShape = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// ASCII letters only: a Turkish capital such as Ş does not count as one.
export function meetsPasswordRule(password: string): boolean {
  return (
    [...password].length >= kPasswordMinLength &&
    /[a-z]/.test(password) &&
    /[A-Z]/.test(password) &&
    /[0-9]/.test(password)
  );
}

// The first failing check's message, or null when the form may be sent.
export function validateRegistration(fields: RegistrationFields): string | null {
  if (!fields.firstName.trim() || !fields.lastName.trim()) return "Ad ve soyad zorunludur.";
  if (!kEmailShape.test(fields.email.trim())) return "Geçerli bir e-posta adresi girin.";
  if (!isValidPhone(fields.phone, fields.country)) {
    return dialCodeOf(fields.country).code === "TR"
      ? "Telefon numarası eksik. Örnek: 555 123 45 67"
      : "Telefon numarası eksik veya geçersiz.";
  }
  if (!meetsPasswordRule(fields.password)) return passwordRuleText;
  return null;
}

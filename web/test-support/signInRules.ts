// Mock answers the sign-in scenarios share: a card with one certificate, so
// the token panel offers its sign-in prompt, and a signed-in session.
import type { MockRule } from "./mockBackend";

export const kCert = {
  thumbprint: "ab12",
  subject_cn: "AYŞE YILMAZ",
  issuer_cn: "Kalvex Test Kök",
  subject: "CN=AYŞE YILMAZ,SERIALNUMBER=12345678901,C=TR",
  issuer: "CN=Kalvex Test Kök,O=Kalvex Bilişim,C=TR",
  valid_from: "2025-05-04T12:00:00Z",
  valid_to: "2027-05-04T12:00:00Z",
  ckaid_hex: "a1b2c3",
};

export const kCardReady: MockRule[] = [
  { cmd: "token_status", answer: { ok: true, v: { middleware_found: true, middleware: "AKİS (TÜBİTAK)", token_present: true, cert_count: 1 } } },
  { cmd: "list_certificates", answer: { ok: true, v: [kCert] } },
];

export const kSignedIn = { logged_in: true, email: "ayse@ornek.com.tr", display_name: "Ayşe Yılmaz", is_admin: false, restore_hint: "none" };

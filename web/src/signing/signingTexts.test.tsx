import { render } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { signButtonLabel } from "./PinDialog";
import { PinNotice } from "./PinNotice";
import { RevocationConfirmation } from "./RevocationConfirmation";
import { SignSuccessNotice } from "./SignSuccessNotice";
import { initialSigningState, type RevocationQuestion, type SigningNotice } from "./signingStore";

const text = (node: React.ReactElement) => render(node).container.textContent;
const paragraphs = (node: React.ReactElement) =>
  Array.from(render(node).container.querySelectorAll("strong.pin-modal__heading, p"), (p) => p.textContent);

describe("PinNotice", () => {
  const wrong = (remainingHint: number | null, countLow: boolean, finalTry = false): SigningNotice => ({
    kind: "pin-incorrect",
    remainingHint,
    finalTry,
    countLow,
  });
  test.each<[string, SigningNotice | null, string]>([
    ["2 tries left", wrong(2, true), "PIN hatalı. Lütfen kontrol edip tekrar deneyin. Kalan deneme: 2."],
    ["a low count", wrong(null, true), "PIN hatalı. Lütfen kontrol edip tekrar deneyin. Deneme hakkınız azaldı."],
    ["nothing known", wrong(null, false), "PIN hatalı. Lütfen kontrol edip tekrar deneyin."],
    ["the final try leaves it to the warning", wrong(1, true, true), ""],
    ["info", { kind: "info", message: "Kaydetme iptal edildi. Belge imzalanmadı." }, "Kaydetme iptal edildi. Belge imzalanmadı."],
    ["error", { kind: "error", message: "Zaman damgası alınamadı." }, "Zaman damgası alınamadı."],
    ["a success shows in the panel", { kind: "success", outputPath: "/b/x.pdf", achievedLevel: "B-B", timestampDegraded: null }, ""],
    ["a confirmation shows in its block", { kind: "lockout-precheck" }, ""],
    ["none", null, ""],
  ])("%s", (_name, notice, shown) => {
    expect(text(<PinNotice notice={notice} />)).toBe(shown);
  });
});

describe("SignSuccessNotice", () => {
  test.each([
    ["B-LTA", null, ["Belge imzalandı, zaman damgası eklendi ve kaydedildi: /b/x_imzali.pdf"]],
    ["B-B", null, ["Belge imzalandı ve kaydedildi: /b/x_imzali.pdf"]],
    [
      "B-LT",
      "Arşiv zaman damgası eklenemedi; belge uzun dönem doğrulama bilgisiyle (B-LT) korundu.",
      ["Belge imzalandı, zaman damgası eklendi ve kaydedildi: /b/x_imzali.pdf", "Arşiv zaman damgası eklenemedi; belge uzun dönem doğrulama bilgisiyle (B-LT) korundu."],
    ],
  ])("at %s", (achievedLevel, timestampDegraded, lines) => {
    const notice: SigningNotice = { kind: "success", outputPath: "/b/x_imzali.pdf", achievedLevel, timestampDegraded };
    expect(paragraphs(<SignSuccessNotice notice={notice} />)).toEqual(lines);
  });
});

describe("RevocationConfirmation", () => {
  const unavailable = (code: string, message: string, recentOverrides: number): RevocationQuestion => ({
    kind: "revocation-unavailable",
    code,
    message,
    recentOverrides,
  });
  const kTimestamped =
    "Bu imzada zaman damgası zorunlu tutulacak: damga alınamazsa imza kaydedilmez (böylece ne iptal kanıtı ne zaman kanıtı olan bir belge oluşmaz).";
  const kClosing = "Devam etmek için PIN'inizi yeniden girin.";
  const kUnverified = [
    "Sertifikanızın iptal durumu doğrulanamadı",
    "E-imza sertifikanızın zinciri ve geçerlilik tarihleri kontrol edildi, uygun bulundu. Doğrulanamayan tek şey, sertifikanızın iptal edilip edilmediği bilgisi.",
    "Bu bilgi olmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzanız geçerli olmaya devam eder. Ancak sertifikanız o an iptal edilmişse imzanız güvenli elektronik imza sayılmayabilir ve karşı taraf imzaya itiraz edebilir.",
    "Önce şunu deneyin: bağlantınızı kontrol edip birkaç dakika sonra tekrar imzalayın. Sertifikanızı iptal ettirmediyseniz ve ESHS'nizden iptal bildirimi almadıysanız devam edebilirsiniz.",
    'Devam ederseniz bu işlem, bilgisayarınızdaki denetim kaydına "iptal durumu doğrulanamadan imzalandı" olarak yazılır; imzalı belgeye bu bilgi eklenmez.',
  ];

  test("UNVERIFIABLE, no message, B-T, 2 overrides: no warning of repetition", () => {
    expect(paragraphs(<RevocationConfirmation question={unavailable("UNVERIFIABLE", "", 2)} level="B-T" />)).toEqual([...kUnverified, kTimestamped, kClosing]);
  });

  test("with a message and 3 overrides the detail and the repetition warning are added", () => {
    const shown = paragraphs(<RevocationConfirmation question={unavailable("UNVERIFIABLE", "OCSP yanıt vermedi", 3)} level="B-T" />);
    expect(shown[1]).toMatch(/bilgisi: OCSP yanıt vermedi$/);
    expect(shown.slice(5)).toEqual([
      kTimestamped,
      "Dikkat: Son 7 günde 3 kez doğrulama yapılmadan imzaladınız. Bu tekrarlıyorsa ağınızda kalıcı bir engel olabilir (kurumsal güvenlik duvarı / vekil sunucu ESHS'nin iptal servisini kapatıyor olabilir). Kalıcı çözüm için bilgi işlem biriminize ya da bize danışın.",
      kClosing,
    ]);
  });

  test("the check switched off, at B-B", () => {
    expect(paragraphs(<RevocationConfirmation question={unavailable("GATE_DISABLED", "yok sayılır", 0)} level="B-B" />)).toEqual([
      "Sertifika kontrolü kapalı: imzanız doğrulanmadan atılacak",
      "Uygulamada imza öncesi sertifika kontrolü şu anda kapalı. Bu nedenle e-imza sertifikanızın zinciri, geçerlilik tarihleri ve iptal durumu kontrol edilmedi.",
      "Bu kontroller yapılmadan imzalarsanız: sertifikanız gerçekten geçerliyse imzanız geçerli olmaya devam eder. Ancak süresi dolmuş ya da iptal edilmiş bir sertifikayla imzalamanız hâlinde imzanız güvenli elektronik imza sayılmayabilir ve karşı taraf itiraz edebilir. Uygulama bu durumu şu anda sizin adınıza kontrol edemiyor.",
      'Devam ederseniz bu işlem, bilgisayarınızdaki denetim kaydına "sertifika kontrolü yapılmadan imzalandı" olarak yazılır; imzalı belgeye bu bilgi eklenmez.',
      "Öneri: Bu imzada zaman damgası yok. Zaman damgası, imzanın sertifikanız iptal edilmeden önce atıldığını sonradan kanıtlamanıza yardımcı olur. Vazgeçip imza seviyesini B-T seçerek zaman damgalı imzalayabilirsiniz.",
      kClosing,
    ]);
  });
});

describe("the PIN dialog's button", () => {
  const gateOff: RevocationQuestion = { kind: "revocation-unavailable", code: "GATE_DISABLED", message: "", recentOverrides: 0 };
  test.each([
    ["while signing", { signing: true, needsRevocationConfirm: true }, "İmzalanıyor…"],
    [
      "the check switched off, also after a wrong PIN",
      { needsRevocationConfirm: true, needsLockoutConfirm: true, revocationQuestion: gateOff, notice: { kind: "lockout-precheck" as const } },
      "Kontrol yapmadan imzala",
    ],
    ["revocation not established", { needsRevocationConfirm: true, revocationQuestion: { ...gateOff, code: "UNVERIFIABLE" } }, "İptal durumunu doğrulamadan imzala"],
    ["a final try", { needsLockoutConfirm: true }, "Yine de dene"],
    ["otherwise", {}, "İmzala"],
  ])("%s", (_name, changes, label) => {
    expect(signButtonLabel({ ...initialSigningState, ...changes })).toBe(label);
  });
});

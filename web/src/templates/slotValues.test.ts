import { describe, expect, test } from "vitest";
import { defaultSlotPolicy, foldTurkishName, monogramLetter, namesCollide, newSlotId, placeholderLines } from "./slotValues";
import { storeErrorText } from "./storeErrorText";

describe("draft lines and monogram", () => {
  test("enabled lines become placeholders or their own text; e-mail lines in any case are dropped", () => {
    const policy = defaultSlotPolicy();
    policy.text_lines.push(
      { key: "Email", source: "from-cert", enabled: true },
      { key: "EMAIL", source: "custom", custom_value: "a@b", enabled: true },
      { key: "e-posta", source: "from-cert", enabled: true },
      { key: "reason", source: "from-cert", enabled: false },
      { key: "note", source: "custom", enabled: true },
    );
    expect(placeholderLines(policy)).toEqual([
      "<İmzacı Adı>",
      "<ESHS Sağlayıcı>",
      "<İmza Tarihi> +03:00",
      "E-imza ile imzalanmıştır",
      "<e-posta>",
      "",
    ]);
  });

  test.each([
    [" ışık ", "I"],
    ["imza", "İ"],
    ["Çalışan", "Ç"],
    ["", "?"],
    ["   ", "?"],
  ])("%j gives %s", (name, letter) => expect(monogramLetter(name)).toBe(letter));
});

describe("name folding", () => {
  test.each([
    ["Fatura Şablonu", "fatura-sablonu"],
    ["FATURA ŞABLONU", "fatura-sablonu"],
    ["fatura-sablonu", "fatura-sablonu"],
    ["  İç Gıda Ödül Üç!  ", "ic-gida-odul-uc"],
    ["--!!--", ""],
  ])("%j folds to %j", (name, folded) => expect(foldTurkishName(name)).toBe(folded));

  test("names collide when their folded forms are equal and not empty", () => {
    expect(namesCollide("Fatura Şablonu", "FATURA ŞABLONU")).toBe(true);
    expect(namesCollide("Fatura Şablonu", "fatura-sablonu")).toBe(true);
    expect(namesCollide("!!!", "???")).toBe(false);
    expect(namesCollide("Fatura", "Fatura 2")).toBe(false);
  });
});

describe("slot ids", () => {
  test("26 characters of the alphabet, the time first, later ids sorting after earlier", () => {
    const id = newSlotId(1_700_000_000_000);
    expect(id).toMatch(/^[0-9ABCDEFGHJKMNPQRSTVWXYZ]{26}$/);
    // 1,700,000,000,000 in base 32, padded to ten characters.
    expect(id.slice(0, 10)).toBe("01HF7YAT00");
    expect(newSlotId(1_700_000_000_001).slice(0, 10) > id.slice(0, 10)).toBe(true);
    expect(newSlotId(0).slice(0, 10)).toBe("0000000000");
    expect(newSlotId().slice(10)).not.toBe(newSlotId().slice(10));
  });
});

describe("store error sentences", () => {
  test.each([
    ["open: No such file or directory", "Kayıt bulunamadı. Liste yenilendikten sonra tekrar deneyin."],
    ["not found (os error 2)", "Kayıt bulunamadı. Liste yenilendikten sonra tekrar deneyin."],
    ["failed: os error 2", "Kayıt bulunamadı. Liste yenilendikten sonra tekrar deneyin."],
    ["failed: os error 21", "failed: os error 21"],
    ["Permission denied", "Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin."],
    ["Access is denied.", "Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin."],
    ["(os error 13)", "Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin."],
    ["No space left on device", "Diskte yer kalmadı. Yer açtıktan sonra tekrar deneyin."],
    ["DISK FULL", "Diskte yer kalmadı. Yer açtıktan sonra tekrar deneyin."],
    ["os error 28", "Diskte yer kalmadı. Yer açtıktan sonra tekrar deneyin."],
    ["Read-only file system", "Uygulama veri klasörü yazmaya kapalı. Disk ayarlarını kontrol edin."],
    ["os error 30", "Uygulama veri klasörü yazmaya kapalı. Disk ayarlarını kontrol edin."],
    ["invalid UTF-8 sequence", "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir."],
    ["expected `,` or `}` at line 3 column 4", "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir."],
    ["expected value\n at line 3", "expected value\n at line 3"],
    ["EOF while parsing a value", "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir."],
    ["invalid type: string", "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir."],
    ["kayıt JSON olarak çözümlenemedi: beklenmeyen son", "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir."],
    ["önce: kayıt JSON olarak çözümlenemedi", "önce: kayıt JSON olarak çözümlenemedi"],
    ["Şablon kimliği boş olamaz", "Şablon kimliği boş olamaz"],
    ["", "İşlem tamamlanamadı. Lütfen tekrar deneyin."],
  ])("%j", (text, sentence) => expect(storeErrorText(text)).toBe(sentence));

  test("an Error gives its message; nothing gives the general sentence", () => {
    expect(storeErrorText(new Error("Permission denied"))).toBe(
      "Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin.",
    );
    expect(storeErrorText(undefined)).toBe("İşlem tamamlanamadı. Lütfen tekrar deneyin.");
  });
});

// A failure of a template, person or bundle command as a Turkish sentence.
const kRules: [RegExp, string][] = [
  [/no such file|not found \(os error|\bos error 2\b/i, "Kayıt bulunamadı. Liste yenilendikten sonra tekrar deneyin."],
  [
    /permission denied|access is denied|\bos error 13\b/i,
    "Dosyaya erişim izni yok. Uygulama veri klasörünün izinlerini kontrol edin.",
  ],
  [/no space left|disk full|\bos error 28\b/i, "Diskte yer kalmadı. Yer açtıktan sonra tekrar deneyin."],
  [/read-only file system|\bos error 30\b/i, "Uygulama veri klasörü yazmaya kapalı. Disk ayarlarını kontrol edin."],
  // The store's own reader words its parse failures from the first pattern on.
  [
    /^kayıt JSON olarak çözümlenemedi|invalid utf-8|expected[^\n]* at line|EOF while parsing|invalid type:/i,
    "Kayıt dosyası okunamadı. Dosya bozulmuş olabilir.",
  ],
];

export function storeErrorText(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? "");
  if (text === "") return "İşlem tamamlanamadı. Lütfen tekrar deneyin.";
  return kRules.find(([pattern]) => pattern.test(text))?.[1] ?? text;
}

// The status shown for the outcome of a bundle import.
const kDecisionTexts: Record<string, string> = {
  "imported-new": "Şablon içe aktarıldı",
  "skipped-identical": "Şablon zaten mevcut (birebir aynı) — atlandı",
  "imported-as-copy": "Şablon kopya olarak içe aktarıldı",
  overwritten: "Şablonun üzerine yazıldı",
  skipped: "İçe aktarma atlandı",
};

export function importDecisionTexts(decision: unknown): string {
  return (typeof decision === "string" && Object.hasOwn(kDecisionTexts, decision) && kDecisionTexts[decision]) || "İçe aktarma tamamlandı";
}

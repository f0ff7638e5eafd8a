// Values shared by template slots and person profiles: the palette, the
// starting appearance, slot ids and the quick draft of a slot's text.
import type { AppearancePolicy } from "../viewer/workspaceStore";

export const kTemplateKind = "kalvex.template";
export const kPersonKind = "kalvex.person";
export const kSchemaVersion = 1;
export const kMinSlotSize = 0.01;

export const kSlotPalette = ["#1a73e8", "#2e7d32", "#e67e00", "#cc2200", "#00aa44", "#888888"] as const;

export function paletteColor(index: number): string {
  const n = kSlotPalette.length;
  return kSlotPalette[((index % n) + n) % n]!;
}

export function defaultSlotPolicy(): AppearancePolicy {
  return {
    text_lines: [
      { key: "signer_name", source: "from-cert", enabled: true },
      { key: "issuer", source: "from-cert", enabled: true },
      { key: "sign_time", source: "from-cert", enabled: true },
      { key: "statement", source: "custom", custom_value: "E-imza ile imzalanmıştır", enabled: true },
    ],
    layout: "image-left",
    image_ratio: 40,
    border: true,
    show_emblem: true,
  };
}

const kCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

function randomBytes(count: number): number[] {
  const bytes = new Uint8Array(count);
  if (globalThis.crypto?.getRandomValues) {
    globalThis.crypto.getRandomValues(bytes);
    return [...bytes];
  }
  return Array.from({ length: count }, () => Math.floor(Math.random() * 256));
}

// Ten characters of time, most significant first, then sixteen random ones:
// ids made later sort after earlier ones.
export function newSlotId(now = Date.now()): string {
  const time: string[] = [];
  let t = now;
  for (let i = 0; i < 10; i += 1) {
    time.unshift(kCrockford[t % 32]!);
    t = Math.floor(t / 32);
  }
  return time.join("") + randomBytes(16).map((b) => kCrockford[b % 32]).join("");
}

const kPlaceholders: Record<string, string> = {
  signer_name: "<İmzacı Adı>",
  issuer: "<ESHS Sağlayıcı>",
  sign_time: "<İmza Tarihi> +03:00",
  reason: "<Sebep>",
  location: "<Konum>",
};

export function placeholderLines(policy: AppearancePolicy): string[] {
  return policy.text_lines
    .filter((line) => line.enabled && line.key.toLowerCase() !== "email")
    .map((line) => (line.source === "custom" ? (line.custom_value ?? "") : (kPlaceholders[line.key] ?? `<${line.key}>`)));
}

export function monogramLetter(roleName: string): string {
  const first = [...roleName.trim()][0];
  return first === undefined ? "?" : first.toLocaleUpperCase("tr-TR");
}

const kFolds: Record<string, string> = { ç: "c", Ç: "c", ğ: "g", Ğ: "g", ı: "i", İ: "i", I: "i", ö: "o", Ö: "o", ş: "s", Ş: "s", ü: "u", Ü: "u" };

export function foldTurkishName(name: string): string {
  return [...name]
    .map((c) => kFolds[c] ?? c)
    .join("")
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export function namesCollide(a: string, b: string): boolean {
  const folded = foldTurkishName(a);
  return folded !== "" && folded === foldTurkishName(b);
}

// The PAdES levels a signature can ask for, in order, with their labels.
import type { SignatureLevel } from "../viewer/workspaceStore";

export const kSignatureLevels: readonly { level: SignatureLevel; label: string }[] = [
  { level: "B-B", label: "Yalnız imza" },
  { level: "B-T", label: "İmza + zaman damgası" },
  { level: "B-LT", label: "Uzun vadeli doğrulama" },
  { level: "B-LTA", label: "Uzun vadeli + arşiv damgası" },
];

export const kDefaultLevel: SignatureLevel = "B-B";

// A field without a level signs at the default one.
export const levelOf = (field: { level?: SignatureLevel } | null | undefined): SignatureLevel =>
  field?.level ?? kDefaultLevel;

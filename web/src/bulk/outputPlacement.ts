// Where the signed files go, and the name of the new folder for a mirrored tree.
import type { BulkState, PlacementKind } from "./bulkState";
import { commonParentName } from "./docGroups";

export const kPlacementOptions: readonly { value: PlacementKind; label: string }[] = [
  { value: "nested_folder", label: "Klasörlerin altına imzali/ klasörü içine" },
  { value: "mirrored_root", label: "Aynı seviyede yeni klasör yarat" },
  { value: "same_folder", label: "Aynı klasör içinde imzalı ismiyle" },
];

export const kOverwriteOptions = [
  { value: "suffix", label: "Numaralandır (kaynağı korur)" },
  { value: "skip", label: "Var olanı atla" },
  { value: "overwrite", label: "Üzerine yaz" },
] as const;

export function placementExplanation(kind: PlacementKind, folderName: string): string {
  switch (kind) {
    case "nested_folder":
      return "İmzalı çıktılar her belgenin kendi klasöründeki imzali/ alt klasörüne yazılır. Kaynak belgeler değişmez.";
    case "mirrored_root":
      return `Seçilen klasörün yanında "${folderName.trim() || "imzali_…"}" klasörü oluşturulur; alt klasör yapısı ve dosya adları aynen korunur. Kaynak belgeler değişmez.`;
    case "same_folder":
      return "İmzalı kopya, belgenin yanına dosya adında _imzali ekiyle kaydedilir. Kaynak belgeler değişmez.";
  }
}

const two = (n: number) => String(n).padStart(2, "0");

export function defaultMirrorFolderName(docs: BulkState["docs"], now: Date): string {
  const stamp = `imzali_${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}_${two(now.getHours())}${two(now.getMinutes())}`;
  const parent = commonParentName(docs);
  return parent ? `${parent}_${stamp}` : stamp;
}

export type OutputPlacementArg = { kind: "mirrored_root"; folder_name: string } | { kind: "nested_folder" | "same_folder" };

export function outputPlacementArg(s: BulkState, now: Date): OutputPlacementArg {
  if (s.outputPlacement !== "mirrored_root") return { kind: s.outputPlacement };
  return { kind: "mirrored_root", folder_name: s.mirrorFolderName.trim() || defaultMirrorFolderName(s.docs, now) };
}

// The rows of the document list: documents grouped under the folders that
// hold them, relative to the folder all documents share.
import type { ScannedDoc } from "./bulkState";

export type DocListRow =
  | { kind: "folder"; folder: string; label: string; depth: number; count: number; collapsed: boolean }
  | { kind: "doc"; doc: ScannedDoc; depth: number };

const folderParts = (path: string): string[] => path.split(/[/\\]/).slice(0, -1).filter((part) => part !== "");

function commonParentLength(all: string[][]): number {
  const first = all[0] ?? [];
  let length = first.length;
  for (const parts of all.slice(1)) {
    let shared = 0;
    while (shared < length && parts[shared] === first[shared]) shared += 1;
    length = shared;
    if (length === 0) break;
  }
  return length;
}

// The common parent's last part, or "" when the documents share none.
export function commonParentName(docs: ScannedDoc[]): string {
  const all = docs.map((d) => folderParts(d.path));
  const length = commonParentLength(all);
  return length > 0 ? (all[0]?.[length - 1] ?? "") : "";
}

export function groupDocsByFolder(docs: ScannedDoc[], collapsed: ReadonlySet<string>): DocListRow[] {
  const all = docs.map((d) => folderParts(d.path));
  const common = commonParentLength(all);
  const groups = new Map<string, ScannedDoc[]>();
  docs.forEach((doc, i) => {
    const folder = (all[i] ?? []).slice(common).join("/");
    groups.set(folder, [...(groups.get(folder) ?? []), doc]);
  });
  const rows: DocListRow[] = [];
  for (const folder of [...groups.keys()].sort((a, b) => a.localeCompare(b))) {
    const members = groups.get(folder) ?? [];
    if (folder === "") {
      rows.push(...members.map((doc) => ({ kind: "doc" as const, doc, depth: 0 })));
      continue;
    }
    const parts = folder.split("/");
    const shut = collapsed.has(folder);
    rows.push({ kind: "folder", folder, label: parts[parts.length - 1] ?? folder, depth: parts.length - 1, count: members.length, collapsed: shut });
    if (!shut) rows.push(...members.map((doc) => ({ kind: "doc" as const, doc, depth: parts.length })));
  }
  return rows;
}

export function formatDocSize(bytes: number): string {
  if (bytes <= 0) return "0 KB";
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

const two = (n: number) => String(n).padStart(2, "0");

// day.month.year hours:minutes in local time.
export function formatAddedAt(ms: number): string {
  const at = new Date(ms);
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

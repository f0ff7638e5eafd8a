// Where the signature timestamps come from, as the user chose it once for all
// signing: the service's own timestamp service (the default, never stored), a
// preset authority or one of the user's own. Only the choice and whether a
// password is stored are kept here; the password itself stays in the keychain.
import { readLocal, readLocalJson, removeLocal, writeLocal } from "../lib/localStore";

export interface TsaSelection {
  id: string;
  kind: "direct" | "kalvex";
  url: string;
  useStoredCredential: boolean;
}

export interface CustomTsaRecord {
  url: string;
  username: string;
  hasPassword: boolean;
}

export interface TimestampSource {
  kind: "direct";
  url: string;
  use_stored_credential: boolean;
}

const kSelectionKey = "vivu-vevar.tsa.selection";
const kCustomKey = "vivu-vevar.tsa.custom";
const kArchiveKey = "vivu-vevar.archive-tsa-url";

export const kDefaultTsa: TsaSelection = { id: "kalvex", kind: "kalvex", url: "", useStoredCredential: false };

type Fields = Record<string, unknown>;
const isRecord = (v: unknown): v is Fields => typeof v === "object" && v !== null && !Array.isArray(v);

export function currentTsaSelection(): TsaSelection {
  const v = readLocalJson(kSelectionKey);
  if (!isRecord(v) || v.kind !== "direct" || typeof v.url !== "string") return kDefaultTsa;
  return {
    id: typeof v.id === "string" ? v.id : "custom",
    kind: "direct",
    url: v.url,
    useStoredCredential: v.useStoredCredential === true,
  };
}

export const currentTsaId = (): string => currentTsaSelection().id;

export const chooseDefaultTsa = (): void => removeLocal(kSelectionKey);

export function chooseDirectTsa(id: string, url: string, useStoredCredential: boolean): void {
  writeLocal(kSelectionKey, JSON.stringify({ id, kind: "direct", url, useStoredCredential }));
}

export function readCustomTsaRecord(): CustomTsaRecord | null {
  const v = readLocalJson(kCustomKey);
  if (!isRecord(v) || typeof v.url !== "string") return null;
  return {
    url: v.url,
    username: typeof v.username === "string" ? v.username : "",
    hasPassword: v.hasPassword === true,
  };
}

export function writeCustomTsaRecord(record: CustomTsaRecord): void {
  writeLocal(kCustomKey, JSON.stringify(record));
}

export function removeCustomTsaRecord(): void {
  removeLocal(kCustomKey);
  if (currentTsaId() === "custom") chooseDefaultTsa();
}

export const readArchiveTsaUrl = (): string => readLocal(kArchiveKey) ?? "";

export function writeArchiveTsaUrl(url: string): void {
  const trimmed = url.trim();
  if (trimmed === "") removeLocal(kArchiveKey);
  else writeLocal(kArchiveKey, trimmed);
}

export function isAcceptableTsaAddress(url: string): boolean {
  const text = url.trim().toLowerCase();
  return text.startsWith("http://") || text.startsWith("https://");
}

// What a sign request names as its timestamp source: nothing for the service's own.
export function timestampSourceForRequest(): TimestampSource | undefined {
  const selection = currentTsaSelection();
  if (selection.kind !== "direct") return undefined;
  return { kind: "direct", url: selection.url, use_stored_credential: selection.useStoredCredential };
}

export function archiveTsaUrlForRequest(): string | undefined {
  const url = readArchiveTsaUrl();
  return isAcceptableTsaAddress(url) ? url : undefined;
}

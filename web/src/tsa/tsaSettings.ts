// The state and handlers of the timestamp settings page. Handlers write the
// stored choice and the credential record as they go and hand back the page's
// next state; the password exists only in that state and the running call.
import { failureText } from "../lib/failureText";
import {
  chooseDefaultTsa,
  chooseDirectTsa,
  currentTsaId,
  isAcceptableTsaAddress,
  readCustomTsaRecord,
  removeCustomTsaRecord,
  writeCustomTsaRecord,
} from "./tsaSelection";

export interface TsaPreset {
  id: string;
  label: string;
  url: string;
  category: "free" | "qualified";
  auth_required: boolean;
  note_tr: string;
}

export type SaveStatus =
  | { kind: "idle" }
  | { kind: "saved" }
  | { kind: "cleared" }
  | { kind: "invalid" }
  | { kind: "failed"; text: string };

export type TestStatus = { kind: "idle" } | { kind: "testing" } | { kind: "ok"; message: string } | { kind: "error"; message: string };

export interface TsaPageState {
  presets: TsaPreset[];
  option: string; // "kalvex", "custom" or a preset id
  ownUrl: string;
  username: string;
  password: string;
  storedPassword: boolean;
  save: SaveStatus;
  test: TestStatus;
}

export type Call = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

const kIdle = { kind: "idle" } as const;
const kTestFailed = "Bağlantı test edilemedi. Lütfen tekrar deneyin.";
const kTestNeedsAddress = "Geçerli bir adres girin (http:// veya https:// ile başlamalı).";
const kStoreFailed = "Kimlik bilgileri güvenli depoya kaydedilemedi.";
const kDeleteFailed = "Kimlik bilgileri silinemedi.";

export function initialTsaPageState(): TsaPageState {
  const option = currentTsaId();
  const record = readCustomTsaRecord();
  const own = option === "custom" && record !== null;
  return {
    presets: [],
    option,
    ownUrl: record?.url ?? "",
    username: own ? record.username : "",
    password: "",
    storedPassword: own ? record.hasPassword : false,
    save: kIdle,
    test: kIdle,
  };
}

// A list that is no list, or entries that are no presets, give no presets.
export function parsePresets(answer: unknown): TsaPreset[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (p): p is TsaPreset =>
      typeof p === "object" &&
      p !== null &&
      typeof p.id === "string" &&
      typeof p.label === "string" &&
      typeof p.url === "string" &&
      (p.category === "free" || p.category === "qualified"),
  );
}

// With the presets known, a stored preset whose address the record names takes
// the record's user name and stored-password flag.
export function withPresets(state: TsaPageState, presets: TsaPreset[]): TsaPageState {
  const next = { ...state, presets };
  const preset = presets.find((p) => p.id === state.option);
  const record = readCustomTsaRecord();
  if (!preset || record?.url !== preset.url) return next;
  return { ...next, username: record.username, storedPassword: record.hasPassword };
}

export function effectiveAddress(state: TsaPageState): string {
  if (state.option === "custom") return state.ownUrl.trim();
  return state.presets.find((p) => p.id === state.option)?.url ?? "";
}

const storedId = (state: TsaPageState) => (state.option === "custom" ? "custom" : state.option);

export function chooseOption(state: TsaPageState, option: string): TsaPageState {
  const next: TsaPageState = { ...state, option, password: "", save: kIdle, test: kIdle };
  if (option === "kalvex") {
    chooseDefaultTsa();
    return next;
  }
  if (option === "custom") {
    const url = state.ownUrl.trim();
    if (isAcceptableTsaAddress(url)) chooseDirectTsa("custom", url, state.storedPassword);
    return next;
  }
  const preset = state.presets.find((p) => p.id === option);
  if (!preset) return next;
  const record = readCustomTsaRecord();
  const known = record !== null && record.url === preset.url;
  chooseDirectTsa(preset.id, preset.url, known ? record.hasPassword : false);
  return { ...next, username: known ? record.username : "", storedPassword: known ? record.hasPassword : false };
}

export async function saveCredential(state: TsaPageState, call: Call): Promise<TsaPageState> {
  const url = effectiveAddress(state);
  if (!isAcceptableTsaAddress(url)) return { ...state, save: { kind: "invalid" } };
  const username = state.username.trim();
  const withPassword = state.password !== "";
  try {
    if (withPassword) await call("tsa_set_custom_credential", { url, username, password: state.password });
    else await call("tsa_clear_custom_credential", { url });
  } catch (reason) {
    return { ...state, save: { kind: "failed", text: failureText(reason, withPassword ? kStoreFailed : kDeleteFailed) } };
  }
  writeCustomTsaRecord({ url, username, hasPassword: withPassword });
  chooseDirectTsa(storedId(state), url, withPassword);
  return { ...state, storedPassword: withPassword, password: "", save: { kind: "saved" } };
}

// The keychain entry goes first; when it cannot be deleted nothing else changes.
export async function clearCredential(state: TsaPageState, call: Call): Promise<TsaPageState> {
  const url = effectiveAddress(state);
  if (isAcceptableTsaAddress(url)) {
    try {
      await call("tsa_clear_custom_credential", { url });
    } catch (reason) {
      return { ...state, save: { kind: "failed", text: failureText(reason, kDeleteFailed) } };
    }
  }
  const next: TsaPageState = { ...state, username: "", password: "", storedPassword: false, save: { kind: "cleared" }, test: kIdle };
  if (state.option === "custom") {
    removeCustomTsaRecord();
    return { ...next, ownUrl: "", option: currentTsaId() };
  }
  if (readCustomTsaRecord()?.url === url) removeCustomTsaRecord();
  chooseDirectTsa(state.option, url, false);
  return next;
}

// Only what is typed is sent; a password that is only stored stays where it is.
export async function testConnection(state: TsaPageState, call: Call): Promise<TestStatus> {
  const url = effectiveAddress(state);
  if (!isAcceptableTsaAddress(url)) return { kind: "error", message: kTestNeedsAddress };
  const username = state.username.trim();
  try {
    const result = (await call("tsa_test_connection", {
      url,
      username: username === "" ? null : username,
      password: state.password === "" ? null : state.password,
    })) as { ok?: unknown; message_tr?: unknown } | null;
    const message = typeof result?.message_tr === "string" ? result.message_tr : "";
    return result?.ok === true ? { kind: "ok", message } : { kind: "error", message: message || kTestFailed };
  } catch {
    return { kind: "error", message: kTestFailed };
  }
}

import { afterEach, describe, expect, test } from "vitest";
import { currentTsaSelection, readCustomTsaRecord } from "./tsaSelection";
import {
  chooseOption,
  clearCredential,
  initialTsaPageState,
  saveCredential,
  testConnection,
  withPresets,
  type Call,
  type TsaPageState,
  type TsaPreset,
} from "./tsaSettings";

const kPreset: TsaPreset = { id: "acik", label: "Açık TSA", url: "https://tsa.example.org/tsr", category: "free", auth_required: false, note_tr: "" };
const kQualified: TsaPreset = { ...kPreset, id: "nitelikli", url: "https://qtsa.example.org", category: "qualified", auth_required: true };
const kPresets = [kPreset, kQualified];

const store = (entries: Record<string, unknown>) => {
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, JSON.stringify(value));
};
const page = (changes: Partial<TsaPageState> = {}): TsaPageState => ({ ...withPresets(initialTsaPageState(), kPresets), ...changes });

// Records every call; a command named in `failing` rejects with its text.
function recorder(failing: Record<string, string> = {}, answer: unknown = null) {
  const calls: [string, Record<string, unknown>][] = [];
  const call: Call = (cmd, args) => {
    calls.push([cmd, args]);
    return cmd in failing ? Promise.reject(failing[cmd]) : Promise.resolve(answer);
  };
  return { calls, call };
}

afterEach(() => localStorage.clear());

describe("opening and choosing", () => {
  test("a stored preset takes the record's user name and flag once the presets arrive", () => {
    store({ "vivu-vevar.tsa.selection": { id: "acik", kind: "direct", url: kPreset.url }, "vivu-vevar.tsa.custom": { url: kPreset.url, username: "ayse", hasPassword: true } });
    expect(initialTsaPageState()).toMatchObject({ option: "acik", username: "", storedPassword: false });
    expect(page()).toMatchObject({ username: "ayse", storedPassword: true });
  });

  test.each([
    ["kalvex", {}, null],
    ["acik", { username: "" }, { id: "acik", url: kPreset.url, useStoredCredential: false }],
    ["nitelikli", { username: "ayse", storedPassword: true }, { id: "nitelikli", url: kQualified.url, useStoredCredential: true }],
    // The own address starts as the record's, so choosing the own authority stores it.
    ["custom", { ownUrl: kQualified.url }, { id: "custom", url: kQualified.url, useStoredCredential: false }],
  ])("choosing %s", (option, expected, stored) => {
    store({ "vivu-vevar.tsa.custom": { url: kQualified.url, username: "ayse", hasPassword: true } });
    const next = chooseOption(page({ password: "gizli", save: { kind: "saved" }, test: { kind: "ok", message: "" } }), option);
    expect(next).toMatchObject({ option, password: "", save: { kind: "idle" }, test: { kind: "idle" }, ...expected });
    const raw = localStorage.getItem("vivu-vevar.tsa.selection");
    expect(raw === null ? null : JSON.parse(raw)).toEqual(stored === null ? null : { kind: "direct", ...stored });
  });

  test("the own authority is written only with an acceptable address", () => {
    chooseOption(page({ ownUrl: "  https://tsa.kurum.local  ", storedPassword: true }), "custom");
    expect(currentTsaSelection()).toEqual({ id: "custom", kind: "direct", url: "https://tsa.kurum.local", useStoredCredential: true });
  });
});

describe("saving credentials", () => {
  test.each([
    ["with a password", "gizli", "tsa_set_custom_credential", true],
    ["with an empty password", "", "tsa_clear_custom_credential", false],
  ])("%s", async (_, password, cmd, hasPassword) => {
    const { calls, call } = recorder();
    const state = chooseOption(page(), "acik");
    const next = await saveCredential({ ...state, username: " ayse ", password }, call);
    expect(calls.map(([c]) => c)).toEqual([cmd]);
    expect(next).toMatchObject({ password: "", storedPassword: hasPassword, save: { kind: "saved" } });
    expect(readCustomTsaRecord()).toEqual({ url: kPreset.url, username: "ayse", hasPassword });
    expect(currentTsaSelection().useStoredCredential).toBe(hasPassword);
  });

  test("a failing command keeps the flag, the record and the choice, and shows its text", async () => {
    store({ "vivu-vevar.tsa.custom": { url: kPreset.url, username: "eski", hasPassword: false } });
    const state = chooseOption(page(), "acik");
    const before = localStorage.getItem("vivu-vevar.tsa.selection");
    const refused = recorder({ tsa_set_custom_credential: "Yalnızca https adresleri için kimlik saklanabilir." });
    const next = await saveCredential({ ...state, password: "gizli" }, refused.call);
    expect(next.save).toEqual({ kind: "failed", text: "Yalnızca https adresleri için kimlik saklanabilir." });
    expect([next.storedPassword, next.password]).toEqual([false, "gizli"]);
    expect(readCustomTsaRecord()?.username).toBe("eski");
    expect(localStorage.getItem("vivu-vevar.tsa.selection")).toBe(before);
    const blank = await saveCredential({ ...state, password: "gizli" }, recorder({ tsa_set_custom_credential: " " }).call);
    expect(blank.save).toEqual({ kind: "failed", text: "Kimlik bilgileri güvenli depoya kaydedilemedi." });
  });

  test("the own authority with an empty address is invalid and calls nothing", async () => {
    const { calls, call } = recorder();
    const next = await saveCredential(chooseOption(page(), "custom"), call);
    expect([next.save, calls.length, localStorage.getItem("vivu-vevar.tsa.selection")]).toEqual([{ kind: "invalid" }, 0, null]);
  });
});

describe("clearing credentials", () => {
  const ownStored = () => {
    store({
      "vivu-vevar.tsa.selection": { id: "custom", kind: "direct", url: "https://tsa.kurum.local", useStoredCredential: true },
      "vivu-vevar.tsa.custom": { url: "https://tsa.kurum.local", username: "ayse", hasPassword: true },
    });
    return page();
  };

  test("the own authority, being the stored choice, returns to the default", async () => {
    const { calls, call } = recorder();
    const next = await clearCredential(ownStored(), call);
    expect(calls).toEqual([["tsa_clear_custom_credential", { url: "https://tsa.kurum.local" }]]);
    expect(next).toMatchObject({ option: "kalvex", ownUrl: "", username: "", storedPassword: false, save: { kind: "cleared" } });
    expect([readCustomTsaRecord(), currentTsaSelection().id]).toEqual([null, "kalvex"]);
  });

  test("a keychain entry that cannot be deleted changes nothing but the status", async () => {
    const state = ownStored();
    const next = await clearCredential(state, recorder({ tsa_clear_custom_credential: "Kimlik bilgileri silinemedi." }).call);
    expect(next).toEqual({ ...state, save: { kind: "failed", text: "Kimlik bilgileri silinemedi." } });
    expect([readCustomTsaRecord()?.hasPassword, currentTsaSelection().id]).toEqual([true, "custom"]);
  });

  test("a preset drops only its own record and stays chosen without credential", async () => {
    store({ "vivu-vevar.tsa.custom": { url: "https://tsa.kurum.local", username: "x", hasPassword: true } });
    const next = await clearCredential(chooseOption(page(), "acik"), recorder().call);
    expect(next.option).toBe("acik");
    expect(readCustomTsaRecord()?.url).toBe("https://tsa.kurum.local");
    expect(currentTsaSelection()).toEqual({ id: "acik", kind: "direct", url: kPreset.url, useStoredCredential: false });
  });
});

describe("testing the connection", () => {
  test.each([
    ["custom", "ftp://tsa", { ok: true, message_tr: "" }, {}, { kind: "error", message: "Geçerli bir adres girin (http:// veya https:// ile başlamalı)." }],
    ["acik", "", { ok: true, message_tr: "Sunucu yanıt verdi." }, {}, { kind: "ok", message: "Sunucu yanıt verdi." }],
    ["acik", "", { ok: false, message_tr: "Sunucu 401 döndürdü." }, {}, { kind: "error", message: "Sunucu 401 döndürdü." }],
    ["acik", "", null, { tsa_test_connection: "x" }, { kind: "error", message: "Bağlantı test edilemedi. Lütfen tekrar deneyin." }],
  ])("%s %j answered %j", async (option, ownUrl, answer, failing, expected) => {
    const { call } = recorder(failing, answer);
    expect(await testConnection(page({ option, ownUrl }), call)).toEqual(expected);
  });

  test("only typed credentials are sent; empty ones as null", async () => {
    const { calls, call } = recorder({}, { ok: true, message_tr: "" });
    await testConnection(page({ option: "acik", storedPassword: true }), call);
    await testConnection(page({ option: "acik", username: " ayse ", password: "gizli" }), call);
    expect(calls.map(([, args]) => args)).toEqual([
      { url: kPreset.url, username: null, password: null },
      { url: kPreset.url, username: "ayse", password: "gizli" },
    ]);
  });
});

import { beforeEach, describe, expect, test, vi } from "vitest";
import {
  archiveTsaUrlForRequest,
  chooseDirectTsa,
  currentTsaSelection,
  kDefaultTsa,
  readArchiveTsaUrl,
  readCustomTsaRecord,
  removeCustomTsaRecord,
  timestampSourceForRequest,
  writeArchiveTsaUrl,
  writeCustomTsaRecord,
} from "./tsaSelection";

const kSelection = "vivu-vevar.tsa.selection";

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("the stored selection", () => {
  test.each([
    ["missing", null, kDefaultTsa],
    ["not JSON", "{id:", kDefaultTsa],
    ["a kind other than direct", JSON.stringify({ id: "p1", kind: "kalvex", url: "https://a" }), kDefaultTsa],
    ["a url that is not text", JSON.stringify({ id: "p1", kind: "direct", url: 5 }), kDefaultTsa],
    ["an array", "[]", kDefaultTsa],
    [
      "an id that is not text, a credential flag that is not exactly true",
      JSON.stringify({ id: 7, kind: "direct", url: "https://tsa.ornek.com.tr", useStoredCredential: "true" }),
      { id: "custom", kind: "direct", url: "https://tsa.ornek.com.tr", useStoredCredential: false },
    ],
    [
      "a preset with its stored credential",
      JSON.stringify({ id: "p21", kind: "direct", url: "https://nitelikli.ornek", useStoredCredential: true }),
      { id: "p21", kind: "direct", url: "https://nitelikli.ornek", useStoredCredential: true },
    ],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(kSelection, stored);
    expect(currentTsaSelection()).toEqual(expected);
  });

  test("storage that throws reads as the default and the default sends no source", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("refused");
    });
    expect(currentTsaSelection()).toBe(kDefaultTsa);
    expect(timestampSourceForRequest()).toBeUndefined();
    expect(readArchiveTsaUrl()).toBe("");
  });

  test("a direct choice is what the request names", () => {
    chooseDirectTsa("custom", "http://tsa.ornek.com.tr", false);
    expect(timestampSourceForRequest()).toEqual({ kind: "direct", url: "http://tsa.ornek.com.tr", use_stored_credential: false });
  });
});

describe("the credential record", () => {
  test.each([
    ["without url", { username: "a" }, null],
    ["with defaults", { url: "https://t", hasPassword: 1 }, { url: "https://t", username: "", hasPassword: false }],
    ["whole", { url: "https://t", username: "ayse", hasPassword: true }, { url: "https://t", username: "ayse", hasPassword: true }],
  ])("%s", (_name, stored, expected) => {
    localStorage.setItem("vivu-vevar.tsa.custom", JSON.stringify(stored));
    expect(readCustomTsaRecord()).toEqual(expected);
  });

  test("removing it drops an own-authority choice back to the default, a preset choice stays", () => {
    writeCustomTsaRecord({ url: "https://t", username: "", hasPassword: true });
    chooseDirectTsa("custom", "https://t", true);
    removeCustomTsaRecord();
    expect([readCustomTsaRecord(), currentTsaSelection()]).toEqual([null, kDefaultTsa]);
    chooseDirectTsa("p2", "https://p2", false);
    removeCustomTsaRecord();
    expect(currentTsaSelection().id).toBe("p2");
  });
});

describe("the archive address", () => {
  test.each([
    ["  https://arsiv.ornek/tsa  ", "https://arsiv.ornek/tsa", "https://arsiv.ornek/tsa"],
    ["HTTP://ARSIV.ORNEK", "HTTP://ARSIV.ORNEK", "HTTP://ARSIV.ORNEK"],
    ["ftp://arsiv.ornek", "ftp://arsiv.ornek", undefined],
    ["   ", "", undefined],
  ])("%j is stored as %j and sent as %j", (typed, stored, sent) => {
    writeArchiveTsaUrl("https://eski.ornek");
    writeArchiveTsaUrl(typed);
    expect(readArchiveTsaUrl()).toBe(stored);
    expect(archiveTsaUrlForRequest()).toBe(sent);
  });
});

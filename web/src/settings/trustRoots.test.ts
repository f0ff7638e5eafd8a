import { describe, expect, test } from "vitest";
import { fingerprintDisplay, fingerprintShort, trustRootListOf, trustRootPreviewOf } from "./trustRoots";

const kSha = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";

describe("trust roots", () => {
  test("a fingerprint in pairs in upper case, and its short form unchanged", () => {
    expect(fingerprintDisplay(kSha)).toBe(
      "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9",
    );
    expect(fingerprintShort(kSha)).toBe("0a1b2c3d4e5f6071…");
  });

  test("answers of another shape are no list and no preview; malformed rows are left out", () => {
    const root = { subject_cn: "Test Kök", issuer_cn: null, not_after: "2033-08-04", sha256: kSha, file_name: "test-kok-0a1b2c3d.crt" };
    expect(trustRootListOf({ embedded: [root, { subject_cn: "eksik" }, null], extra: [], extra_dir: null })).toEqual({
      embedded: [root],
      extra: [],
      extra_dir: null,
    });
    expect(trustRootListOf({ embedded: "yok", extra: [] })).toBeNull();
    expect(trustRootListOf(null)).toBeNull();
    const { file_name: _, ...fields } = root;
    expect(trustRootPreviewOf({ ...fields, der_b64: "MIIB", already_trusted: true })).toEqual({ ...fields, der_b64: "MIIB", already_trusted: true });
    expect(trustRootPreviewOf({ ...fields, already_trusted: false })).toBeNull();
  });
});

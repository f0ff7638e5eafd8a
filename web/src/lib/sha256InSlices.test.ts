import { createHash, randomBytes } from "node:crypto";
import { describe, expect, test } from "vitest";
import { sha256HexInSlices } from "./sha256InSlices";

const kMiB = 1024 * 1024;

describe("SHA-256 in slices", () => {
  test.each([0, 1, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17])("%i bytes give Node's digest of them", async (length) => {
    const bytes = new Uint8Array(randomBytes(length));
    await expect(sha256HexInSlices(bytes)).resolves.toBe(createHash("sha256").update(bytes).digest("hex"));
  });

  test("a task queued after the hashing starts runs before it ends", async () => {
    const order: string[] = [];
    const hashed = sha256HexInSlices(new Uint8Array(3 * kMiB)).then(() => order.push("hashed"));
    setTimeout(() => order.push("task"), 0);
    await hashed;
    expect(order).toEqual(["task", "hashed"]);
  });
});

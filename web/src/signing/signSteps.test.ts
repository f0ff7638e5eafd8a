import { describe, expect, test } from "vitest";
import { stepRows, stepsForLevel } from "./signSteps";

const states = (rows: { step: string; state: string }[]) => rows.map((r) => `${r.step}:${r.state}`);

describe("stepsForLevel", () => {
  test("B-B has no timestamp step, B-T has five steps", () => {
    expect(stepsForLevel("B-B")).toEqual(["document_check", "cert_revocation_check", "pin_and_sign", "saving"]);
    expect(stepsForLevel("B-T")).toEqual(["document_check", "cert_revocation_check", "pin_and_sign", "timestamp", "saving"]);
  });
});

describe("stepRows", () => {
  const steps = stepsForLevel("B-T");
  test.each([
    ["no step yet", null, null, ["document_check:pending", "cert_revocation_check:pending", "pin_and_sign:pending", "timestamp:pending", "saving:pending"]],
    ["the third step", "pin_and_sign", null, ["document_check:done", "cert_revocation_check:done", "pin_and_sign:active", "timestamp:pending", "saving:pending"]],
    ["a step not in the list", "bilinmeyen", null, ["document_check:pending", "cert_revocation_check:pending", "pin_and_sign:pending", "timestamp:pending", "saving:pending"]],
    [
      "the partial check in the second row",
      "cert_revocation_partial",
      "cert_revocation_partial",
      ["document_check:done", "cert_revocation_partial:skipped", "pin_and_sign:pending", "timestamp:pending", "saving:pending"],
    ],
    [
      "steps after a skipped check advance",
      "timestamp",
      "cert_revocation_skipped",
      ["document_check:done", "cert_revocation_skipped:skipped", "pin_and_sign:done", "timestamp:active", "saving:pending"],
    ],
    [
      "after the attempt only the skipped row stands out",
      null,
      "cert_revocation_skipped",
      ["document_check:pending", "cert_revocation_skipped:skipped", "pin_and_sign:pending", "timestamp:pending", "saving:pending"],
    ],
  ])("%s", (_name, current, skipped, expected) => {
    expect(states(stepRows(steps, current, skipped))).toEqual(expected);
  });
});

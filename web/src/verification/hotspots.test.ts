import { describe, expect, test } from "vitest";
import { docTimestamp, indeterminate, invalid, report, signature } from "../../test-support/verificationFixtures";
import type { SignatureWidget } from "../viewer/signatureWidgets";
import { signatureHotspots } from "./hotspots";

const widget = (page: number, y: number): SignatureWidget => ({ page, rect: { x: 0.1, y, w: 0.3, h: 0.1 }, name: `Imza${y}` });
const three = [widget(0, 0.1), widget(0, 0.5), widget(1, 0.2)];
const kPath = "/ev/imzali.pdf";

describe("signature hotspots", () => {
  test.each([
    [
      "three widgets, three signatures with a document timestamp between them: by position in the report",
      three,
      { path: kPath, report: report([signature(), docTimestamp(), indeterminate(), invalid()]) },
      [[0, "GECERLI"], [2, "DOGRULANAMADI"], [3, "GECERSIZ"]],
    ],
    [
      "three widgets and two signatures: every widget opens them all",
      three,
      { path: kPath, report: report([signature(), signature()]) },
      [["all", null], ["all", null], ["all", null]],
    ],
    ["a report for another path: none", three, { path: "/ev/baska.pdf", report: report([signature(), signature(), signature()]) }, []],
    ["no report yet: none", three, { path: kPath, report: null }, []],
    ["no widgets: none", [], { path: kPath, report: report([]) }, []],
  ])("%s", (_, widgets, verification, expected) => {
    const spots = signatureHotspots(widgets, kPath, verification);
    expect(spots.map((s) => [s.target, s.verdict])).toEqual(expected);
    spots.forEach((s, i) => expect([s.page, s.rect]).toEqual([widgets[i]!.page, widgets[i]!.rect]));
  });

  test("a document without a path has no hotspots", () => {
    expect(signatureHotspots(three, null, { path: null, report: report([signature()]) })).toEqual([]);
  });
});

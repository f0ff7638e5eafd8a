import { expect, test } from "vitest";
import { virtualWindow } from "./virtualWindow";

test.each([
  ["document rows at the top", 100, 52, 280, 0, { first: 0, last: 15, before: 0, after: 85 * 52 }],
  ["document rows at 1,300", 100, 52, 280, 1300, { first: 21, last: 36, before: 21 * 52, after: 64 * 52 }],
  ["failure rows at the top", 100, 36, 160, 0, { first: 0, last: 14, before: 0, after: 86 * 36 }],
  ["failure rows at 1,300", 100, 36, 160, 1300, { first: 32, last: 46, before: 32 * 36, after: 54 * 36 }],
  ["a list shorter than the window", 3, 52, 156, 0, { first: 0, last: 3, before: 0, after: 0 }],
])("%s", (_, count, row, height, scroll, expected) => {
  expect(virtualWindow(count, row, height, scroll)).toEqual(expected);
});

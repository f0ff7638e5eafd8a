import { expect, test } from "vitest";
import { rowWindow } from "./rowWindow";

test.each([
  ["the top of a long table", { scrollTop: 0, height: 300 }, 1000, null, { start: 0, end: 21 }],
  ["scrolled into the middle", { scrollTop: 3000, height: 300 }, 1000, null, { start: 90, end: 121 }],
  ["the bottom", { scrollTop: 29700, height: 300 }, 1000, null, { start: 980, end: 1000 }],
  ["a short table is drawn whole", { scrollTop: 0, height: 300 }, 5, null, { start: 0, end: 5 }],
  ["a focused row above the view stays drawn", { scrollTop: 3000, height: 300 }, 1000, 2, { start: 2, end: 121 }],
  ["a focused row below the view stays drawn", { scrollTop: 0, height: 300 }, 1000, 400, { start: 0, end: 401 }],
  ["a focus index out of the table counts for nothing", { scrollTop: 0, height: 300 }, 10, 50, { start: 0, end: 10 }],
  ["a table not laid out yet draws its margin", { scrollTop: 0, height: 0 }, 1000, null, { start: 0, end: 11 }],
])("%s", (_, view, count, focused, expected) => {
  expect(rowWindow(view, 30, count, 10, focused)).toEqual(expected);
});

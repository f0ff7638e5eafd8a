import { cleanup } from "@testing-library/react";
import { afterEach, beforeAll } from "vitest";

// The DOM parses its whole default stylesheet on the first computed style,
// which every role query asks for: done here, that one-time cost (a few
// hundred milliseconds on a busy machine, more) is not charged to whichever
// test of a file runs first.
beforeAll(() => {
  getComputedStyle(document.documentElement);
});

afterEach(() => cleanup());

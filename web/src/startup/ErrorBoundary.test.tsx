import { render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { ErrorBoundary } from "./ErrorBoundary";

afterEach(() => {
  delete window.__KALVEX_MOCK__;
  vi.restoreAllMocks();
});

function Broken(): never {
  throw new Error("çizim hatası");
}

test("a render failure shows the fallback for good, logs it and makes the window visible", () => {
  const sent = recordCalls();
  const printed = vi.spyOn(console, "error").mockImplementation(() => undefined);
  render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  expect(screen.getByRole("alert")).toHaveProperty("className", "error-fallback");
  expect(screen.getByRole("heading").textContent).toBe("Bir şeyler ters gitti");
  expect(printed.mock.calls.some((args) => args[0] === "[ErrorBoundary]")).toBe(true);
  expect(sent.map((c) => c.cmd)).toContain("force_show");
});

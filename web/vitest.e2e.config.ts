import { defineConfig } from "vitest/config";

// Browser scenarios: Chromium driven by playwright-core against the built page.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 2,
  },
});

import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

// The page-opening benchmark in bench/web, run by hand (bench/web/run).
export default defineConfig({
  root: resolve(import.meta.dirname, ".."),
  test: {
    environment: "node",
    include: ["bench/web/*.bench.ts"],
    globals: true,
    testTimeout: 600_000,
    fileParallelism: false,
  },
});

import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

// The page-opening benchmark in bench/web, run by hand (bench/web/run).
export default defineConfig({
  root: resolve(import.meta.dirname, ".."),
  // Vitest's cache stays with the page's packages, not at the repository's root.
  cacheDir: resolve(import.meta.dirname, "node_modules/.vite"),
  test: {
    environment: "node",
    include: ["bench/web/*.bench.ts"],
    globals: true,
    testTimeout: 600_000,
    fileParallelism: false,
  },
});

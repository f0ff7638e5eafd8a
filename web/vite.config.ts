import { cpSync } from "node:fs";
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";

// The PDF renderer fetches its standard fonts, character maps, colour profiles and wasm
// decoders by directory URL at run time, so they are copied as files.
function pdfjsRuntimeFiles(): Plugin {
  const from = resolve(import.meta.dirname, "node_modules/pdfjs-dist");
  return {
    name: "pdfjs-runtime-files",
    apply: "build",
    writeBundle(options) {
      const out = resolve(options.dir ?? "dist", "assets/pdfjs");
      for (const dir of ["standard_fonts", "cmaps", "wasm", "iccs"]) {
        cpSync(resolve(from, dir), resolve(out, dir), { recursive: true });
      }
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [react(), pdfjsRuntimeFiles()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The shell's policy refuses data: fonts and inline scripts: every asset is a file.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The PDF renderer's worker alone is above the default warning size.
    chunkSizeWarningLimit: 1500,
    rolldownOptions: {
      input: { index: resolve(import.meta.dirname, "index.html"), splash: resolve(import.meta.dirname, "splash.html") },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test-setup.ts"],
  },
});

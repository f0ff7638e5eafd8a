// Chromium on the built page, with the mock backend and a watch on the
// console: every scenario ends with no console error.
import { accessSync, constants, mkdirSync } from "node:fs";
import { delimiter, join, resolve } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";

export type { Page };
import { installMockBackend, type MockAnswer, type MockCall, type MockRule } from "./mockBackend";
import { startPageServer, type PageServer } from "./pageServer";

export const kScreenshotDir = resolve(import.meta.dirname, "../test-output/screenshots");

export function chromiumPath(): string {
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // Not in this folder.
    }
  }
  return "/usr/bin/chromium";
}

export interface Harness {
  browser: Browser;
  server: PageServer;
  close(): Promise<void>;
}

export async function startHarness(): Promise<Harness> {
  const [browser, server] = await Promise.all([
    chromium.launch({ executablePath: chromiumPath() }),
    startPageServer(),
  ]);
  return {
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// The answers of a quiet start: drivers found, consent already given.
export const kQuietStart: MockRule[] = [
  { cmd: "driver_status", answer: { ok: true, v: { modules: [], anyFound: true, bitnessMismatch: false, readerServiceDown: false } } },
  { cmd: "telemetry_consent_status", answer: { ok: true, v: "accepted" } },
  { cmd: "app_version", answer: { ok: true, v: "0.3.2" } },
];

export interface AppPage {
  page: Page;
  consoleErrors: string[];
  consoleTexts: string[]; // every console message, of any level
  calls(): Promise<MockCall[]>;
  commands(): Promise<string[]>;
  addRules(rules: MockRule[]): Promise<void>;
  emit(name: string, payload?: unknown): Promise<boolean>;
  progress(cmd: string, arg: string, index: number, message: unknown): Promise<boolean>;
  settle(cmd: string, answer: MockAnswer): Promise<boolean>;
  screenshot(name: string): Promise<string>;
}

export async function openApp(
  harness: Harness,
  rules: MockRule[],
  options: {
    viewport?: { width: number; height: number };
    storage?: Record<string, string>;
    clock?: number; // the page's fake clock starts here and runs until a test pauses it
    colorScheme?: "light" | "dark"; // the system appearance the page sees
    firstStart?: boolean; // the introduction tour not yet seen on this computer
  } = {},
): Promise<AppPage> {
  const context = await harness.browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 800 },
    locale: "tr-TR",
    colorScheme: options.colorScheme ?? "light",
  });
  if (options.clock !== undefined) await context.clock.install({ time: options.clock });
  const page = await context.newPage();
  const consoleErrors: string[] = [];
  const consoleTexts: string[] = [];
  page.on("console", (message) => {
    consoleTexts.push(message.text());
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(`pageerror: ${error.message}`));
  const storage = { ...(options.firstStart ? {} : { "vivu-vevar.onboarding-seen.v1": "1" }), ...options.storage };
  await page.addInitScript((entries) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await page.addInitScript(installMockBackend, [...rules, ...kQuietStart]);
  await page.goto(`${harness.server.origin}/index.html`);
  return {
    page,
    consoleErrors,
    consoleTexts,
    calls: () => page.evaluate(() => window.__KALVEX_MOCK_CONTROL__?.calls ?? []),
    commands: () => page.evaluate(() => (window.__KALVEX_MOCK_CONTROL__?.calls ?? []).map((c) => c.cmd)),
    addRules: (more) =>
      page.evaluate((r) => {
        window.__KALVEX_MOCK_CONTROL__?.rules.unshift(...r);
      }, more),
    emit: (name, payload) => page.evaluate(([n, p]) => window.__KALVEX_MOCK_CONTROL__?.emit(n as string, p) ?? false, [name, payload] as const),
    progress: (cmd, arg, index, message) =>
      page.evaluate(
        ([c, a, i, m]) => window.__KALVEX_MOCK_CONTROL__?.progress(c as string, a as string, i as number, m) ?? false,
        [cmd, arg, index, message] as const,
      ),
    settle: (cmd, answer) =>
      page.evaluate(([c, a]) => window.__KALVEX_MOCK_CONTROL__?.settle(c, a) ?? false, [cmd, answer] as const),
    async screenshot(name) {
      mkdirSync(kScreenshotDir, { recursive: true });
      const path = join(kScreenshotDir, `${name}.png`);
      await page.screenshot({ path });
      console.log(`screenshot: ${path}`);
      return path;
    },
  };
}

// Whether a secret the user typed shows up in a console message or in an
// error report the page sent.
export async function secretLeaked(app: AppPage, secret: string): Promise<boolean> {
  const reports = (await app.calls()).filter((c) => c.cmd === "log_client_error");
  return [...app.consoleTexts, ...reports.map((c) => JSON.stringify(c.args))].some((text) => text.includes(secret));
}

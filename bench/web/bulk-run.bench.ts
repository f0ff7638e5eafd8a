// The bulk wizard on the mock backend: a scan of 1,000 documents until the
// list is drawn, then a run of 1,000 files (3,002 batch events and the reply)
// until the result screen shows, once with every event delivered as fast as
// the bridge takes them and once at 50 files a second. Prints the time, the
// longest task and the JS heap growth of each; the peer is the same events
// applied to the store alone, with no screen mounted.
import { openApp, startHarness, type AppPage, type Page } from "../../web/test-support/browser";
import { bulkRules, ev, kTemplate, scannedDoc, summary } from "../../web/test-support/bulkRules";

const kFiles = 1000;
const kRounds = 3;

const docs = Array.from({ length: kFiles }, (_, i) => scannedDoc(`/h/ali/Arsiv/${String(i % 20).padStart(2, "0")}/belge-${String(i).padStart(4, "0")}.pdf`));
const paths = docs.map((d) => d.path);

function runEvents(): unknown[] {
  const events: unknown[] = [ev.started(kFiles)];
  for (let i = 0; i < kFiles; i += 1) {
    events.push({ type: "pin_gate", gate: "ok", remaining_hint: null });
    events.push(ev.fileStarted(i, kFiles, `belge-${i}.pdf`));
    events.push(ev.succeeded(i, paths[i]!.replace("/belge-", "/imzali/belge-"), 400 + (i % 7) * 10));
  }
  events.push(ev.finished(kFiles, 0, 0));
  return events;
}

async function heapBytes(page: Page): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("Performance.enable");
  const { metrics } = await cdp.send("Performance.getMetrics");
  await cdp.detach();
  return metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0;
}

// Records the page's long tasks; longestSince(t) gives the longest that began
// at page time t or later (entries reach the observer late, so a reset would
// catch earlier ones).
async function watchTasks(page: Page): Promise<(since: number) => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __tasks: { start: number; duration: number }[] };
    w.__tasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__tasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: "longtask" });
  });
  return async (since) => {
    await page.waitForTimeout(100); // the last entries' delivery
    return page.evaluate(
      (t) => Math.max(0, ...(window as unknown as { __tasks: { start: number; duration: number }[] }).__tasks.filter((e) => e.start >= t).map((e) => e.duration)),
      since,
    );
  };
}

const pageNow = (page: Page) => page.evaluate(() => performance.now());

const mib = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;

async function toConfirmation(app: AppPage) {
  const wizard = app.page.getByTestId("central").getByRole("region", { name: "Toplu İmzala" });
  await wizard.getByRole("button", { name: "İleri" }).click();
  await app.page.getByRole("dialog", { name: "Belgeleri kontrol ettiniz mi?" }).getByRole("button", { name: "Evet, onaylıyorum" }).click();
  await wizard.getByLabel("Şablon").selectOption(kTemplate.id);
  await wizard.getByRole("radio", { name: "Kiracı" }).check();
  await wizard.getByRole("button", { name: "İleri" }).click();
  await app.page.waitForFunction(() => [...document.querySelectorAll("button")].some((b) => b.textContent === "İmzala" && !b.disabled));
  await wizard.getByRole("button", { name: "İmzala", exact: true }).click();
  await app.page.getByRole("dialog", { name: "PIN girişi" }).getByLabel("PIN").fill("1234");
  await app.page.getByRole("dialog", { name: "PIN girişi" }).getByRole("button", { name: "İmzala", exact: true }).click();
}

// Clicks "Evet, hepsini imzala" and waits in the page for the result heading.
const signAndWait = (page: Page) =>
  page.evaluate(async () => {
    const t0 = performance.now();
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Evet, hepsini imzala")!.click();
    while (![...document.querySelectorAll("h2")].some((h) => h.textContent === "Toplu imzalama tamamlandı")) {
      await new Promise((r) => requestAnimationFrame(r));
    }
    return performance.now() - t0;
  });

// The store's modules install the bridge on `window` when loaded.
async function storeAlone() {
  (globalThis as { window?: unknown }).window ??= globalThis;
  const [{ withBatchEvent }, { initialBulkState }] = await Promise.all([
    import("../../web/src/bulk/bulkRun"),
    import("../../web/src/bulk/bulkState"),
  ]);
  return { withBatchEvent, initialBulkState };
}

test("a bulk wizard of 1,000 documents", async () => {
  const { withBatchEvent, initialBulkState } = await storeAlone();
  const harness = await startHarness();
  const events = runEvents();
  const lines: string[] = [];
  const baseRules = bulkRules().map((rule) => (rule.cmd === "bulk_scan" ? { ...rule, answer: { ok: true as const, v: docs } } : rule));
  try {
    for (let round = 1; round <= kRounds; round += 1) {
      for (const paced of [false, true]) {
        const bulkSign = paced
          ? { cmd: "bulk_sign", answer: { pending: true as const } }
          : { cmd: "bulk_sign", answer: summary({ ok: kFiles }), channel: { arg: "channel", messages: events } };
        const app = await openApp(harness, [bulkSign, ...baseRules], { viewport: { width: 1280, height: 900 } });
        await app.page.getByRole("button", { name: "Toplu imza" }).click();
        const longestSince = await watchTasks(app.page);
        const scanFrom = await pageNow(app.page);
        const scanMs = await app.page.evaluate(async (count) => {
          const t0 = performance.now();
          [...document.querySelectorAll("button")].find((b) => b.textContent === "Klasör Seç")!.click();
          const shown = () =>
            document.querySelector('[aria-label="Bulunan belgeler"] [role="listitem"]') !== null &&
            document.body.innerText.includes(`${count} belge bulundu`);
          while (!shown()) await new Promise((r) => requestAnimationFrame(r));
          return performance.now() - t0;
        }, kFiles);
        const scanTask = await longestSince(scanFrom);
        await toConfirmation(app);
        const heapBefore = await heapBytes(app.page);
        const runFrom = await pageNow(app.page);
        let runMs: number;
        if (paced) {
          const waiting = signAndWait(app.page);
          await app.page.evaluate(async (all) => {
            const control = window.__KALVEX_MOCK_CONTROL__!;
            while (!control.progress("bulk_sign", "channel", 0, all[0])) await new Promise((r) => setTimeout(r, 5));
            let i = 1;
            const perFile = 3;
            const started = performance.now();
            for (let file = 0; file < (all.length - 2) / perFile; file += 1) {
              for (let k = 0; k < perFile; k += 1, i += 1) control.progress("bulk_sign", "channel", i, all[i]);
              const due = started + (file + 1) * 20;
              await new Promise((r) => setTimeout(r, Math.max(0, due - performance.now())));
            }
            control.progress("bulk_sign", "channel", i, all[i]);
          }, events);
          await app.settle("bulk_sign", summary({ ok: kFiles }));
          runMs = await waiting;
        } else {
          runMs = await signAndWait(app.page);
        }
        const runTask = await longestSince(runFrom);
        const heapAfter = await heapBytes(app.page);
        lines.push(
          `round ${round} ${paced ? "50 files/s" : "at once   "}: scan to list ${scanMs.toFixed(0)} ms (longest task ${scanTask.toFixed(0)} ms); ` +
            `run to result ${runMs.toFixed(0)} ms, longest task ${runTask.toFixed(0)} ms, JS heap ${mib(heapBefore)} → ${mib(heapAfter)} (${mib(heapAfter - heapBefore)})`,
        );
        await app.page.context().close();
      }
      const t0 = performance.now();
      let state = { ...initialBulkState, signing: true, pinModalOpen: true };
      for (const event of events) state = withBatchEvent(state, event as Record<string, unknown>);
      lines.push(`round ${round} peer: the store alone takes the ${events.length} events in ${(performance.now() - t0).toFixed(1)} ms (${state.results.length} rows)`);
    }
  } finally {
    await harness.close();
  }
  console.log(lines.join("\n"));
});

// What the page's benchmarks share: the peer's own page in the same browser
// and the JS heap readings.
import type { Harness, Page } from "../../web/test-support/browser";

// A page at /peer/index.html that runs `script` as /peer/peer.mjs; any other
// /peer/ file is what `file` gives for its path.
export async function openPeerPage(harness: Harness, script: string, file?: (path: string) => Buffer): Promise<Page> {
  const context = await harness.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const peer = await context.newPage();
  await peer.route("**/peer/**", (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path === "/peer/index.html") {
      return route.fulfill({ contentType: "text/html", body: '<!doctype html><meta charset="utf-8"><script type="module" src="/peer/peer.mjs"></script>' });
    }
    if (path === "/peer/peer.mjs" || !file) return route.fulfill({ contentType: "text/javascript", body: script });
    return route.fulfill({ contentType: "text/javascript", body: file(path) });
  });
  await peer.goto(`${harness.server.origin}/peer/index.html`);
  await peer.waitForFunction(() => "runPeer" in window);
  return peer;
}

// The JS heap in use; after a collection when asked, so that a difference
// of two readings is what stays.
export async function heapBytes(page: Page, options: { collect?: boolean } = {}): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  if (options.collect) await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("Performance.enable");
  const { metrics } = await cdp.send("Performance.getMetrics");
  await cdp.detach();
  return metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0;
}

export const mib = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

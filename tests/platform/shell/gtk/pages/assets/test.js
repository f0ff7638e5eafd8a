// The page side of the shell tests: a bridge like the application's and one
// scenario per address fragment, each reporting what it saw through the
// "report" command, then calling "finish".
const pending = new Map();
const channels = new Map();
const listeners = new Map();
let nextId = 1;
let lastBlob = null;

window.__KALVEX_IPC__ = {
  deliver(m) {
    if (m.t === "c" || m.t === "ce") return channels.get(m.ch)?.(m);
    if (m.t === "ev") return listeners.get(m.name)?.(m.v);
    if (m.t !== "r" || !pending.has(m.id)) return;
    const { resolve, reject } = pending.get(m.id);
    pending.delete(m.id);
    if (m.blob !== undefined) {
      lastBlob = m.blob;
      fetch(`/__ipc/${m.blob}`).then((r) => r.json()).then(resolve, reject);
    } else {
      (m.ok ? resolve : reject)(m.v);
    }
  },
};

function invoke(cmd, args = {}) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    window.webkit.messageHandlers.kalvex.postMessage(JSON.stringify({ id, cmd, args }));
  });
}

const report = (name, value) => invoke("report", { name, value });
const settle = (promise) => promise.then((v) => ({ ok: v }), (e) => ({ err: String(e) }));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const violations = [];
document.addEventListener("securitypolicyviolation", (e) =>
  violations.push({ directive: e.violatedDirective, blocked: e.blockedURI }));

const scenarios = {
  async roundtrip() {
    await report("echo", await invoke("echo", { value: { text: "İmza ğüşöç", n: 7 } }));
  },

  async channel() {
    const seen = [];
    let end = null;
    channels.set(1, (m) => (m.t === "c" ? seen.push(m) : (end = { n: m.n, after: seen.length })));
    const reply = await invoke("stream", { count: 10000, progress: "__CHANNEL__:1" });
    const inOrder = seen.every((m, i) => m.i === i && m.v === i);
    await report("channel", { reply, count: seen.length, inOrder, end });
  },

  async events() {
    let alpha = 0;
    let beta = 0;
    const id = await invoke("plugin:event|listen", { event: "alpha" });
    listeners.set("alpha", () => alpha++);
    listeners.set("beta", () => beta++);  // handled if it came, never listened for
    await invoke("emit", { event: "alpha" });
    await invoke("emit", { event: "beta" });
    await invoke("plugin:event|unlisten", { event: "alpha", eventId: id });
    await invoke("emit", { event: "alpha" });
    await invoke("echo", {});  // the queue is ordered: any event came before this reply
    await report("events", { alpha, beta });
  },

  async acl() {
    await report("acl", {
      dialog: await settle(invoke("plugin:dialog|open", {})),
      window: await settle(invoke("plugin:window|close", {})),
      unknown: await settle(invoke("no_such_command", {})),
    });
  },

  async security() {
    const fetched = await settle(fetch("http://127.0.0.1:9/blocked").then((r) => r.status));
    const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode("abc"));
    const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
    await sleep(100);  // violation events are queued as tasks
    await report("security", {
      inline: window.inlineScriptRan === true,
      fetched,
      violations,
      secure: window.isSecureContext,
      digest: hex,
      uuid: /^[0-9a-f-]{36}$/.test(crypto.randomUUID()),
    });
  },

  async storeValue() {
    localStorage.setItem("kept", "değer");
    await report("stored", localStorage.getItem("kept"));
  },

  async readValue() {
    await report("read", localStorage.getItem("kept"));
  },

  // With the application's commands: restart_app starts the program again
  // with the same arguments and never answers; the page of the new process
  // finds the mark the first one left and stops there.
  async restart() {
    if (localStorage.getItem("restart-mark") === "set") {
      localStorage.removeItem("restart-mark");
      await report("restarted", true);
      return;
    }
    localStorage.setItem("restart-mark", "set");
    await report("restarting", true);
    await invoke("restart_app");
  },

  async navigate() {
    const opened = window.open("https://example.invalid/popup");
    document.getElementById("blank").click();
    document.getElementById("away").click();
    await sleep(300);
    location.href = "https://example.invalid/direct";
    await sleep(500);
    await report("navigate", { href: location.href, opened: opened !== null });
  },

  // The page's report offered twice as a download: the first dialog answer
  // saves it, the second cancels.
  async download() {
    const text = new TextEncoder().encode("\uFEFFsira;dosya_adi\r\n1;İmza ğüşöç.pdf\r\n");
    const offer = (name) => {
      const address = URL.createObjectURL(new Blob([text], { type: "text/csv;charset=utf-8" }));
      const link = document.createElement("a");
      link.href = address;
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      return address;
    };
    const first = offer("toplu-imza-raporu-20260304-0907.csv");
    await sleep(1500);
    offer("vazgecilen.csv");
    await sleep(1500);
    await report("download", { address: first.slice(0, first.lastIndexOf("/") + 1), href: location.href });
  },

  // A file input opened from a script the shell runs, as a click of the user
  // opens it; the test's dialog answers give a file, then a cancel.
  async fileInput() {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/png,image/jpeg";
    document.body.append(input);
    await invoke("plugin:event|listen", { event: "pick" });
    listeners.set("pick", () => input.click());
    const pick = async () => {
      const chosen = new Promise((resolve) => {
        input.addEventListener("change", () => resolve(input.files[0]), { once: true });
        input.addEventListener("cancel", () => resolve(null), { once: true });
      });
      await invoke("emit", { event: "pick" });
      const file = await Promise.race([chosen, sleep(5000).then(() => "no chooser")]);
      return file instanceof File ? { name: file.name, text: await file.text() } : file;
    };
    const first = await pick();
    input.value = "";
    await report("fileInput", { first, second: await pick() });
  },

  async big() {
    const value = await invoke("big", { size: 2 * 1024 * 1024 });
    const again = await settle(fetch(`/__ipc/${lastBlob}`).then((r) => r.text()));
    await report("big", { length: value.length, fetched: lastBlob !== null, again });
  },
};

// Benchmark scenarios: each times its calls in the page and reports the
// median in milliseconds.
const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
async function timed(runs, call) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await call();
    times.push(performance.now() - start);
  }
  return median(times);
}

Object.assign(scenarios, {
  // The page's clock is coarse (a millisecond), so round trips are timed in
  // batches of 100 and the median batch divided.
  async benchHostPlatform() {
    const batch = async () => {
      for (let i = 0; i < 100; i++) await invoke("host_platform");
    };
    await batch();  // warm-up
    await report("bench", { median_ms: (await timed(20, batch)) / 100 });
  },

  async benchChannel() {
    channels.set(1, () => {});
    const stream = () => invoke("stream", { count: 10000, progress: "__CHANNEL__:1" });
    await report("bench", { median_ms: await timed(10, stream) });
  },

  async benchBigReply() {
    const big = () => invoke("big", { size: 20 * 1024 * 1024 });
    await report("bench", { median_ms: await timed(5, big) });
  },

  // The start-up handshake as the application's page does it.
  async ready() {
    await invoke("app_ready");
    await sleep(300);
  },

  // For the application's own commands alone (no report, no finish): the
  // handshake, or nothing at all, then the page stays.
  async appReady() {
    await invoke("app_ready");
    await new Promise(() => {});
  },
  async silent() {
    await new Promise(() => {});
  },

  // For the native menu, after the start-up handshake (main is shown once the
  // menu is in place, as in the application): a bar of the page's own at the
  // very top, a field with a selection and one to paste into. It reports the
  // menu event it listens for, the copy, the second field's value at each
  // change, and every Ctrl chord that reaches it, then stays until its window is closed.
  async menu() {
    await invoke("app_ready");
    document.body.replaceChildren();
    document.body.style.cssText = "margin: 0; background: #ffffff";
    const bar = document.createElement("div");
    bar.style.cssText = "position: fixed; top: 0; left: 0; right: 0; height: 32px; background: #1c5d99";
    const field = (value) => {
      const input = document.createElement("input");
      input.value = value;
      input.style.cssText = "display: block; margin: 120px 40px 0";
      return input;
    };
    const source = field("İmza ğüşöç kopyası");
    const target = field("");
    document.body.append(bar, source, target);
    await invoke("plugin:event|listen", { event: "menu:ayarlar_genel" });
    listeners.set("menu:ayarlar_genel", () => {
      report("event", "menu:ayarlar_genel");
    });
    document.addEventListener("keydown", (e) => {
      if (e.ctrlKey && e.key.length === 1) report("key", `Ctrl+${e.key}`);
    });
    source.addEventListener("copy", () =>
      setTimeout(() => {
        target.focus();
        report("copied", true);
      }));
    target.addEventListener("input", () => report("second field", target.value));
    source.focus();
    source.setSelectionRange(5, 10);
    await report("listening", true);
    await new Promise(() => {});
  },

  // The handshake, then the page stays until its window is closed.
  async stay() {
    await invoke("app_ready");
    await report("shown", true);
    await new Promise(() => {});
  },
});

const name = location.hash.slice(1);
(scenarios[name] ?? (() => report("unknown scenario", name)))()
  .catch((e) => report("failed", String(e)))
  .finally(() => invoke("finish"));

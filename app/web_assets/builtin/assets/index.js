// The page's own side of the native bridge, as small as this stand-in page
// needs: calls by id, replies resolved by id. The native side delivers every
// message through window.__KALVEX_IPC__.deliver.
const pending = new Map();
let nextId = 1;

window.__KALVEX_IPC__ = {
  deliver(message) {
    if (message.t !== "r" || !pending.has(message.id)) return;
    const { resolve, reject } = pending.get(message.id);
    pending.delete(message.id);
    (message.ok ? resolve : reject)(message.v);
  },
};

function invoke(cmd, args = {}) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    window.webkit.messageHandlers.kalvex.postMessage(JSON.stringify({ id, cmd, args }));
  });
}

invoke("app_ready").catch(() => {});

// The tests' stand-in for the native side, installed in the page before its
// script runs (Playwright serialises installMockBackend, so it must stand
// alone). It speaks the shell's wire form: it takes the JSON text of each
// call, records it, and answers through window.__KALVEX_IPC__.deliver.

export type MockAnswer =
  | { ok: true; v: unknown }
  | { ok: false; v: unknown }
  | { blob: string }
  | { pending: true };

export interface MockRule {
  cmd: string;
  when?: Record<string, unknown>; // argument values the call must carry
  answer: MockAnswer;
  channel?: { arg: string; messages: unknown[]; order?: number[] };
}

export interface MockCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface MockBackend {
  calls: MockCall[];
  rules: MockRule[];
  postMessage(text: string): void;
  emit(name: string, payload?: unknown): boolean;
}

declare global {
  interface Window {
    __KALVEX_MOCK_CONTROL__?: MockBackend;
  }
}

export function installMockBackend(rules: MockRule[]): void {
  const listeners = new Map<number, string>();
  let nextListener = 1;
  // Answers go out as tasks of a message channel rather than timers, so they
  // still arrive while a test holds the page's clock.
  const outbox = new MessageChannel();
  outbox.port1.onmessage = (e: MessageEvent) => window.__KALVEX_IPC__?.deliver(e.data);
  const deliver = (message: unknown) => outbox.port2.postMessage(message);
  const matches = (rule: MockRule, call: MockCall) =>
    rule.cmd === call.cmd &&
    Object.entries(rule.when ?? {}).every(([key, value]) => JSON.stringify(call.args[key]) === JSON.stringify(value));

  const backend: MockBackend = {
    calls: [],
    rules,
    postMessage(text: string) {
      const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
      const call = { cmd, args };
      backend.calls.push(call);
      if (cmd === "plugin:event|listen") {
        const listener = nextListener++;
        listeners.set(listener, String(args.event));
        deliver({ t: "r", id, ok: true, v: listener });
        return;
      }
      if (cmd === "plugin:event|unlisten") {
        listeners.delete(Number(args.eventId));
        deliver({ t: "r", id, ok: true, v: null });
        return;
      }
      const rule = backend.rules.find((r) => matches(r, call));
      if (rule?.channel) {
        const ch = Number(String(args[rule.channel.arg]).replace("__CHANNEL__:", ""));
        const order = rule.channel.order ?? rule.channel.messages.map((_, i) => i);
        for (const i of order) deliver({ t: "c", ch, i, v: rule.channel.messages[i] });
        deliver({ t: "ce", ch, n: rule.channel.messages.length });
      }
      const answer: MockAnswer = rule?.answer ?? { ok: true, v: null };
      if ("pending" in answer) return;
      if ("blob" in answer) deliver({ t: "r", id, ok: true, blob: answer.blob });
      else deliver({ t: "r", id, ok: answer.ok, v: answer.v });
    },
    emit(name: string, payload: unknown = null) {
      const heard = [...listeners.values()].includes(name);
      if (heard) deliver({ t: "ev", name, v: payload });
      return heard;
    },
  };
  window.__KALVEX_MOCK__ = backend;
  window.__KALVEX_MOCK_CONTROL__ = backend;
}

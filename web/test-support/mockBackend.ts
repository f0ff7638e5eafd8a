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
  callTimes: number[]; // performance.now() of each call, in the order of calls
  rules: MockRule[];
  postMessage(text: string): void;
  emit(name: string, payload?: unknown): boolean;
  // For calls answered { pending: true }: a message on the oldest held call's
  // channel argument, then its answer (which ends that channel).
  progress(cmd: string, arg: string, index: number, message: unknown): boolean;
  settle(cmd: string, answer: MockAnswer): boolean;
}

declare global {
  interface Window {
    __KALVEX_MOCK_CONTROL__?: MockBackend;
  }
}

export function installMockBackend(rules: MockRule[]): void {
  const listeners = new Map<number, string>();
  const held: { id: number; cmd: string; args: Record<string, unknown>; sent: number }[] = [];
  type Call = { id: number; cmd: string; args: Record<string, unknown> };
  let nextListener = 1;
  // Answers go out as tasks of a message channel rather than timers, so they
  // still arrive while a test holds the page's clock.
  const outbox = new MessageChannel();
  outbox.port1.onmessage = (e: MessageEvent) => window.__KALVEX_IPC__?.deliver(e.data);
  const deliver = (message: unknown) => outbox.port2.postMessage(message);
  const channelOf = (args: Record<string, unknown>, arg: string) => Number(String(args[arg]).replace("__CHANNEL__:", ""));
  const answer = ({ id, cmd, args }: Call, result: MockAnswer) => {
    if ("pending" in result) {
      held.push({ id, cmd, args, sent: 0 });
      return;
    }
    if ("blob" in result) deliver({ t: "r", id, ok: true, blob: result.blob });
    else deliver({ t: "r", id, ok: result.ok, v: result.v });
  };
  const matches = (rule: MockRule, call: MockCall) =>
    rule.cmd === call.cmd &&
    Object.entries(rule.when ?? {}).every(([key, value]) => JSON.stringify(call.args[key]) === JSON.stringify(value));

  const backend: MockBackend = {
    calls: [],
    callTimes: [],
    rules,
    postMessage(text: string) {
      const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
      const call = { cmd, args };
      backend.calls.push(call);
      backend.callTimes.push(performance.now());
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
        const ch = channelOf(args, rule.channel.arg);
        const order = rule.channel.order ?? rule.channel.messages.map((_, i) => i);
        for (const i of order) deliver({ t: "c", ch, i, v: rule.channel.messages[i] });
        deliver({ t: "ce", ch, n: rule.channel.messages.length });
      }
      answer({ id, cmd, args }, rule?.answer ?? { ok: true, v: null });
    },
    progress(cmd, arg, index, message) {
      const call = held.find((h) => h.cmd === cmd);
      if (!call) return false;
      call.sent += 1;
      deliver({ t: "c", ch: channelOf(call.args, arg), i: index, v: message });
      return true;
    },
    settle(cmd, result) {
      const at = held.findIndex((h) => h.cmd === cmd);
      if (at < 0) return false;
      const call = held.splice(at, 1)[0]!;
      for (const [key, value] of Object.entries(call.args)) {
        if (String(value).startsWith("__CHANNEL__:")) deliver({ t: "ce", ch: channelOf(call.args, key), n: call.sent });
      }
      answer(call, result);
      return true;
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

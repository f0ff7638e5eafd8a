// A recording sink for unit tests of code that calls commands: it keeps the
// calls and lets a test answer them through the bridge's deliver.
import { deliver } from "../src/ipc/bridge";

export interface SentCall {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

// An answer that rejects the call with its value.
export class Rejection {
  constructor(readonly value: unknown) {}
}

export function recordCalls(answer?: (call: SentCall) => unknown): SentCall[] {
  const sent: SentCall[] = [];
  window.__KALVEX_MOCK__ = {
    postMessage(text: string) {
      const call = JSON.parse(text) as SentCall;
      sent.push(call);
      if (!answer) return;
      const v = answer(call);
      queueMicrotask(() =>
        deliver(v instanceof Rejection ? { t: "r", id: call.id, ok: false, v: v.value } : { t: "r", id: call.id, ok: true, v }),
      );
    },
  };
  return sent;
}

// The page's only door to the native side. Calls go out as JSON text through
// the shell's message handler; the shell answers through
// window.__KALVEX_IPC__.deliver, one message per call. Arguments and replies
// carry PINs, passwords and codes, so nothing here ever logs them.

import { readWithBytesField } from "./bytesField";

interface MessageSink {
  postMessage(text: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { kalvex?: MessageSink } };
    // The tests' backend: the same wire form as the shell's handler.
    __KALVEX_MOCK__?: MessageSink;
    __KALVEX_IPC__?: { deliver(message: unknown): void };
  }
}

export const kNoBackendText = "Uygulama arka ucuna ulaşılamadı.";
const kBlobFetchFailedText = "Yanıt alınamadı.";

interface PendingCall {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
  bytesField?: string;
}

interface ChannelState {
  onMessage(message: unknown): void;
  next: number;
  early: Map<number, unknown>;
  end: number | null;
}

export interface EventRecord {
  event: string;
  payload: unknown;
}
type EventHandler = (record: EventRecord) => void;

let nextCallId = 1;
let nextChannelId = 1;
const pendingCalls = new Map<number, PendingCall>();
const channels = new Map<number, ChannelState>();
const eventHandlers = new Map<string, Set<EventHandler>>();

function sink(): MessageSink | undefined {
  return window.webkit?.messageHandlers?.kalvex ?? window.__KALVEX_MOCK__;
}

// A progress channel the page passes as a command argument; its handler gets
// the native side's messages in the order they were sent.
export class ProgressChannel<T = unknown> {
  readonly id: number;

  constructor(onMessage: (message: T) => void) {
    this.id = nextChannelId++;
    channels.set(this.id, {
      onMessage: onMessage as (message: unknown) => void,
      next: 0,
      early: new Map(),
      end: null,
    });
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

// With `bytesField`, a reply large enough to be fetched has that Base64 field
// as a Uint8Array instead of its text; a reply delivered inline keeps the text.
export function callCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  options: { bytesField?: string } = {},
): Promise<T> {
  const target = sink();
  if (!target) return Promise.reject(kNoBackendText);
  const id = nextCallId++;
  return new Promise<T>((resolve, reject) => {
    pendingCalls.set(id, { resolve: resolve as (value: unknown) => void, reject, bytesField: options.bytesField });
    try {
      target.postMessage(JSON.stringify({ id, cmd, args }));
    } catch {
      pendingCalls.delete(id);
      reject(kNoBackendText);
    }
  });
}

// Subscribes to a named shell event; resolves with the unsubscribe function.
export async function listenEvent(event: string, handler: EventHandler): Promise<() => void> {
  let handlers = eventHandlers.get(event);
  if (!handlers) eventHandlers.set(event, (handlers = new Set()));
  // A fresh wrapper per subscription, so the same handler can be subscribed twice.
  const entry: EventHandler = (record) => handler(record);
  handlers.add(entry);
  let eventId: unknown;
  try {
    eventId = await callCommand("plugin:event|listen", { event });
  } catch (reason) {
    handlers.delete(entry);
    throw reason;
  }
  return () => {
    handlers.delete(entry);
    callCommand("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
  };
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isIndex(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

async function fetchBlob(token: string, bytesField: string | undefined): Promise<unknown> {
  const response = await fetch(`/__ipc/${token}`);
  if (!response.ok) throw new Error("blob fetch failed");
  if (bytesField === undefined) return response.json();
  const length = Number(response.headers.get("Content-Length") ?? 0);
  return readWithBytesField(bodyChunks(response), bytesField, Number.isSafeInteger(length) ? length : 0);
}

async function* bodyChunks(response: Response): AsyncGenerator<Uint8Array> {
  if (!response.body) {
    yield new Uint8Array(await response.arrayBuffer());
    return;
  }
  const reader = response.body.getReader();
  for (let read = await reader.read(); !read.done; read = await reader.read()) yield read.value;
}

function settleReply(message: Record<string, unknown>): void {
  const id = message.id;
  if (!isIndex(id)) return;
  const call = pendingCalls.get(id);
  if (!call) return;
  pendingCalls.delete(id);
  const blob = message.blob;
  if (message.ok === true && typeof blob === "string") {
    if (!/^[A-Za-z0-9_-]{1,128}$/.test(blob)) {
      call.reject(kBlobFetchFailedText);
      return;
    }
    fetchBlob(blob, call.bytesField).then(call.resolve, () => call.reject(kBlobFetchFailedText));
    return;
  }
  if (message.ok === true) call.resolve(message.v);
  else call.reject(message.v);
}

function releaseWhenDone(id: number, channel: ChannelState): void {
  if (channel.end !== null && channel.next >= channel.end) channels.delete(id);
}

function takeChannelMessage(message: Record<string, unknown>): void {
  const { ch, i } = message;
  if (!isIndex(ch) || !isIndex(i)) return;
  const channel = channels.get(ch);
  if (!channel || i < channel.next) return;
  channel.early.set(i, message.v);
  while (channel.early.has(channel.next)) {
    const value = channel.early.get(channel.next);
    channel.early.delete(channel.next);
    channel.next += 1;
    channel.onMessage(value);
  }
  releaseWhenDone(ch, channel);
}

function endChannel(message: Record<string, unknown>): void {
  const { ch, n } = message;
  if (!isIndex(ch) || !isIndex(n)) return;
  const channel = channels.get(ch);
  if (!channel) return;
  channel.end = n;
  releaseWhenDone(ch, channel);
}

function emitEvent(message: Record<string, unknown>): void {
  const name = message.name;
  if (typeof name !== "string") return;
  for (const handler of [...(eventHandlers.get(name) ?? [])]) handler({ event: name, payload: message.v });
}

export function deliver(message: unknown): void {
  if (!isRecord(message)) return;
  switch (message.t) {
    case "r":
      settleReply(message);
      break;
    case "c":
      takeChannelMessage(message);
      break;
    case "ce":
      endChannel(message);
      break;
    case "ev":
      emitEvent(message);
      break;
  }
}

// Whether a channel is still held (for tests of its release).
export function isChannelOpen(channel: ProgressChannel): boolean {
  return channels.has(channel.id);
}

window.__KALVEX_IPC__ = { deliver };

import { afterEach, describe, expect, test, vi } from "vitest";
import { recordCalls } from "../../test-support/wire";
import { callCommand, deliver, isChannelOpen, kNoBackendText, listenEvent, ProgressChannel } from "./bridge";

afterEach(() => {
  delete window.__KALVEX_MOCK__;
  vi.unstubAllGlobals();
});

describe("command calls", () => {
  test("a call goes out as {id, cmd, args} and its reply settles it, values and rejections unchanged", async () => {
    const sent = recordCalls();
    const ok = callCommand("app_version");
    const refused = callCommand("org_list", { orgId: "o1" });
    const [first, second] = sent;
    expect(first).toMatchObject({ cmd: "app_version", args: {} });
    expect(second).toMatchObject({ cmd: "org_list", args: { orgId: "o1" } });
    // Replies come in any order; each goes to its own call.
    deliver({ t: "r", id: second!.id, ok: false, v: { code: "FORBIDDEN", message_tr: "Yetkiniz yok." } });
    deliver({ t: "r", id: first!.id, ok: true, v: "0.3.2" });
    await expect(ok).resolves.toBe("0.3.2");
    await expect(refused).rejects.toEqual({ code: "FORBIDDEN", message_tr: "Yetkiniz yok." });
  });

  test("without a backend every call rejects with a short Turkish text", async () => {
    await expect(callCommand("app_ready")).rejects.toBe(kNoBackendText);
  });

  test("a large reply is the JSON body of a one-time fetch on the page's origin", async () => {
    const sent = recordCalls();
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response(JSON.stringify({ pages: [1, 2, 3] }), { status: 200 });
    });
    const reply = callCommand("open_pdf", { path: "/a.pdf" });
    deliver({ t: "r", id: sent[0]!.id, ok: true, blob: "tok_123" });
    await expect(reply).resolves.toEqual({ pages: [1, 2, 3] });
    expect(fetched).toEqual(["/__ipc/tok_123"]);
  });

  test("with a bytes field, a large reply has that field as bytes and a small one keeps its text", async () => {
    const sent = recordCalls();
    vi.stubGlobal("fetch", async () => new Response('{"path":"/a.pdf","bytes_base64":"JVBERg==","pages":[]}'));
    const large = callCommand("open_pdf", {}, { bytesField: "bytes_base64" });
    const small = callCommand("open_pdf", {}, { bytesField: "bytes_base64" });
    deliver({ t: "r", id: sent[0]!.id, ok: true, blob: "tok_1" });
    deliver({ t: "r", id: sent[1]!.id, ok: true, v: { path: "/b.pdf", bytes_base64: "JVBERg==", pages: [] } });
    const { bytes_base64: bytes, ...rest } = (await large) as Record<string, unknown>;
    expect(rest).toEqual({ path: "/a.pdf", pages: [] });
    expect(bytes instanceof Uint8Array && new TextDecoder().decode(bytes)).toBe("%PDF");
    await expect(small).resolves.toEqual({ path: "/b.pdf", bytes_base64: "JVBERg==", pages: [] });
  });

  test.each([
    ["a refused fetch", "tok", async () => new Response("", { status: 404 })],
    ["a token that is no token", "../x", async () => new Response("{}", { status: 200 })],
  ])("a blob reply fails as a rejection on %s", async (_, token, fetcher) => {
    const sent = recordCalls();
    vi.stubGlobal("fetch", fetcher);
    const reply = callCommand("open_pdf");
    deliver({ t: "r", id: sent[0]!.id, ok: true, blob: token });
    await expect(reply).rejects.toBeTypeOf("string");
  });
});

describe("progress channels", () => {
  test("messages are handed over in index order, and the channel is released after its end", () => {
    const sent = recordCalls();
    const got: unknown[] = [];
    const channel = new ProgressChannel((m) => got.push(m));
    void callCommand("sign_pdf", { request: {}, progress: channel });
    expect(sent[0]!.args.progress).toBe(`__CHANNEL__:${channel.id}`);
    const ch = channel.id;
    deliver({ t: "c", ch, i: 2, v: "timestamp" });
    deliver({ t: "c", ch, i: 0, v: "document_check" });
    expect(got).toEqual(["document_check"]);
    deliver({ t: "ce", ch, n: 4 });
    deliver({ t: "c", ch, i: 3, v: "saving" });
    expect(isChannelOpen(channel)).toBe(true);
    deliver({ t: "c", ch, i: 1, v: "pin_and_sign" });
    expect(got).toEqual(["document_check", "pin_and_sign", "timestamp", "saving"]);
    expect(isChannelOpen(channel)).toBe(false);
  });

  test("a repeated or malformed message changes nothing", () => {
    recordCalls();
    const got: unknown[] = [];
    const channel = new ProgressChannel((m) => got.push(m));
    deliver({ t: "c", ch: channel.id, i: 0, v: "a" });
    deliver({ t: "c", ch: channel.id, i: 0, v: "again" });
    deliver({ t: "c", ch: channel.id, i: -1, v: "negative" });
    deliver({ t: "c", ch: String(channel.id), i: 1, v: "text id" });
    deliver(null);
    expect(got).toEqual(["a"]);
  });
});

describe("events", () => {
  test("listen asks the shell, events reach the handler, unsubscribe tells the shell", async () => {
    const sent = recordCalls((call) => (call.cmd === "plugin:event|listen" ? 41 : null));
    const heard: unknown[] = [];
    const off = await listenEvent("menu:dosya_ac", (e) => heard.push(e));
    expect(sent[0]).toMatchObject({ cmd: "plugin:event|listen", args: { event: "menu:dosya_ac" } });
    deliver({ t: "ev", name: "menu:dosya_ac", v: { x: 1 } });
    deliver({ t: "ev", name: "menu:other", v: null });
    expect(heard).toEqual([{ event: "menu:dosya_ac", payload: { x: 1 } }]);
    off();
    expect(sent[1]).toMatchObject({ cmd: "plugin:event|unlisten", args: { event: "menu:dosya_ac", eventId: 41 } });
    deliver({ t: "ev", name: "menu:dosya_ac", v: null });
    expect(heard).toHaveLength(1);
  });
});

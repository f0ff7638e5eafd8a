import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { loggedOutSession, logOut, refreshSession, restoreSession, sessionStore, setSession, toSession } from "./session";

const kSignedIn = { logged_in: true, email: "ayse@ornek.com.tr", display_name: "Ayşe", is_admin: true, restore_hint: "none" };

beforeEach(() => sessionStore.set(loggedOutSession));
afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("SessionStore", () => {
  test("a result is copied field by field; extra fields are dropped", () => {
    const copy = toSession({ ...kSignedIn, token: "gizli", restore_hint: "expired" });
    expect(copy).toEqual({ ...kSignedIn, restore_hint: "expired" });
  });

  test("setSession notifies only for another record", () => {
    let told = 0;
    const off = sessionStore.subscribe(() => (told += 1));
    setSession(sessionStore.get());
    expect(told).toBe(0);
    setSession({ ...loggedOutSession });
    expect(told).toBe(1);
    off();
  });

  test.each([
    ["refreshSession succeeds", () => refreshSession(), kSignedIn, kSignedIn],
    ["refreshSession fails", () => refreshSession(), new Rejection("Ağ hatası"), loggedOutSession],
    ["restoreSession succeeds", () => restoreSession(), kSignedIn, kSignedIn],
    ["restoreSession fails", () => restoreSession("hesap-1"), new Rejection({ code: 1 }), loggedOutSession],
    ["logOut fails", () => logOut(), new Rejection("Ağ hatası"), loggedOutSession],
  ])("%s", async (_name, run, answer, expected) => {
    sessionStore.set(toSession({ ...kSignedIn, email: "eski@ornek.com.tr" }));
    recordCalls(() => answer);
    await run();
    expect(sessionStore.get()).toEqual(expected);
  });

  test("restoreSession sends the account id or null, returns the session and never rejects", async () => {
    const sent = recordCalls((call) => (call.args.accountId === "hesap-1" ? kSignedIn : new Rejection("Süresi doldu")));
    await expect(restoreSession("hesap-1")).resolves.toEqual(kSignedIn);
    await expect(restoreSession()).resolves.toBe(loggedOutSession);
    expect(sent.map((c) => [c.cmd, c.args])).toEqual([
      ["restore_session", { accountId: "hesap-1" }],
      ["restore_session", { accountId: null }],
    ]);
  });
});

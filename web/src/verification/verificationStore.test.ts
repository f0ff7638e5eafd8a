import { afterEach, describe, expect, test } from "vitest";
import { deliver } from "../ipc/bridge";
import { recordCalls } from "../../test-support/wire";
import { docTimestamp, report, signature, verifyDto } from "../../test-support/verificationFixtures";
import {
  adoptVerification,
  beginVerification,
  closeSignatureDetail,
  failVerification,
  finishVerification,
  resetVerification,
  showSignatureDetail,
  verificationStore,
  verifyOpenDocument,
} from "./verificationStore";

afterEach(() => {
  resetVerification();
  delete window.__KALVEX_MOCK__;
});

const kA = "/ev/a.pdf";
const kB = "/ev/b.pdf";
const one = report([signature()]);

describe("verification store", () => {
  test("an answer for a path other than the current one is dropped", () => {
    beginVerification(kA);
    beginVerification(kB);
    finishVerification(kA, one);
    failVerification(kA, "Dosya bulunamadı.");
    expect(verificationStore.get()).toEqual({ path: kB, fileName: "b.pdf", status: "loading", report: null, error: null, detail: null });
  });

  test("a finish keeps an open detail window, a new verification closes it", () => {
    beginVerification(kA);
    showSignatureDetail(0);
    finishVerification(kA, one);
    expect(verificationStore.get()).toMatchObject({ status: "ready", report: one, detail: 0 });
    beginVerification(kA);
    expect(verificationStore.get().detail).toBeNull();
  });

  test("adoptVerification leaves the path ready with its report; operations that change nothing notify nobody", () => {
    adoptVerification(kA, one);
    expect(verificationStore.get()).toEqual({ path: kA, fileName: "a.pdf", status: "ready", report: one, error: null, detail: null });
    let notified = 0;
    const stop = verificationStore.subscribe(() => notified++);
    closeSignatureDetail();
    showSignatureDetail("all");
    showSignatureDetail("all");
    closeSignatureDetail();
    stop();
    expect(notified).toBe(2);
  });

  test.each([
    ["a report", { ok: true, v: verifyDto(kA, report([docTimestamp()])) }, { status: "ready", report: report([docTimestamp()]), error: null }],
    ["a null answer", { ok: true, v: null }, { status: "error", report: null, error: "Belge incelenemedi." }],
    ["a Turkish error", { ok: false, v: "Dosya bulunamadı. Taşınmış veya silinmiş olabilir." }, { status: "error", error: "Dosya bulunamadı. Taşınmış veya silinmiş olabilir." }],
    ["a blank error", { ok: false, v: "  " }, { status: "error", error: "Belge incelenemedi." }],
  ])("verifying the open document: %s", async (_, reply, outcome) => {
    const sent = recordCalls();
    const run = verifyOpenDocument(kA);
    expect(verificationStore.get().status).toBe("loading");
    expect(sent[0]).toMatchObject({ cmd: "verify_document", args: { path: kA, originalPath: null } });
    deliver({ t: "r", id: sent[0]!.id, ...reply });
    await run;
    expect(verificationStore.get()).toMatchObject({ path: kA, ...outcome });
  });

  test("the last of two overlapping runs for the same path is what stays; a run for a path left behind is dropped", async () => {
    const sent = recordCalls();
    const first = verifyOpenDocument(kA);
    const second = verifyOpenDocument(kA);
    const third = verifyOpenDocument(kB);
    deliver({ t: "r", id: sent[1]!.id, ok: true, v: verifyDto(kA, one) });
    deliver({ t: "r", id: sent[0]!.id, ok: false, v: "eski" });
    await Promise.all([first, second]);
    expect(verificationStore.get()).toMatchObject({ path: kB, status: "loading" });
    deliver({ t: "r", id: sent[2]!.id, ok: true, v: verifyDto(kB, one) });
    await third;
    expect(verificationStore.get()).toMatchObject({ path: kB, status: "ready", report: one });
  });
});

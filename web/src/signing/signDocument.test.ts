import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { recordCalls, Rejection } from "../../test-support/wire";
import { deliver } from "../ipc/bridge";
import {
  activeWorkspace,
  kInitialWorkspace,
  workspaces,
  workspacesStore,
  type AppearancePolicy,
  type OpenedPdf,
  type SignatureField,
} from "../viewer/workspaceStore";
import { signDocument } from "./signDocument";
import { initialSigningState, signingStore, type SigningState } from "./signingStore";
import { initialTokenState, tokenStateStore } from "./tokenState";

const kGeom = { wm: 595, hm: 842, rotate: 90, llx: 0, lly: 0 };
const page = (geom = kGeom) => ({ geom, baseWidth: 842, baseHeight: 595 });
const kPdf: OpenedPdf = { path: "/b/sozlesme.pdf", bytes: new Uint8Array([1]), pages: [page({ ...kGeom, rotate: 0 }), page()] };
const kField: SignatureField = { id: "f1", page: 1, fraction: { x: 0.1, y: 0.2, w: 0.3, h: 0.1 }, state: "empty" };
const kPolicy: AppearancePolicy = {
  ...kInitialWorkspace.policy,
  text_lines: ["name", "Email", "EMAIL", "e-mail", "emails"].map((key) => ({ key, source: "from-cert", enabled: true })),
};

function openWorkspace(pdf: OpenedPdf = kPdf, field: SignatureField = kField): string {
  const key = workspaces.create();
  workspaces.loadPdf(pdf);
  workspaces.addField(field);
  workspaces.setPolicy(kPolicy);
  return key;
}

const settle = async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
};

beforeEach(() => {
  localStorage.clear();
  workspacesStore.set({ order: [], byKey: {}, active: null });
  tokenStateStore.set({ ...initialTokenState, phase: "ready", selectedThumbprint: "ab12" });
  signingStore.set({ ...initialSigningState, pin: "123456", pinModalOpen: true });
});
afterEach(() => {
  delete window.__KALVEX_MOCK__;
});

describe("the sign request", () => {
  test("carries the workspace, the choices and the typed PIN, and the PIN leaves the store at once", async () => {
    openWorkspace();
    const sent = recordCalls();
    void signDocument();
    expect(signingStore.get()).toMatchObject({ pin: "", signing: true, notice: null, currentStep: null });
    expect(sent[0]!.args).toEqual({
      request: {
        pdf_path: "/b/sozlesme.pdf",
        field: { page: 1, rect_fraction: kField.fraction, page_geom: kGeom },
        appearance: { ...kPolicy, text_lines: kPolicy.text_lines.filter((l) => ["name", "e-mail", "emails"].includes(l.key)) },
        cert_thumbprint: "ab12",
        confirm_final_try: false,
        confirm_revocation_unavailable: false,
        level: "B-B",
        pin: "123456",
      },
      progress: expect.stringMatching(/^__CHANNEL__:\d+$/),
    });
  });

  const direct = JSON.stringify({ id: "p3", kind: "direct", url: "http://tsa.ornek.com.tr", useStoredCredential: true });
  test.each([
    ["B-LTA sends an acceptable archive address", "B-LTA", { "vivu-vevar.archive-tsa-url": "HTTPS://arsiv.ornek.com.tr/tsa" }, { archive_tsa_url: "HTTPS://arsiv.ornek.com.tr/tsa" }],
    ["B-LT sends none", "B-LT", { "vivu-vevar.archive-tsa-url": "https://arsiv.ornek.com.tr/tsa" }, {}],
    ["B-LTA sends no ftp address", "B-LTA", { "vivu-vevar.archive-tsa-url": "ftp://arsiv.ornek.com.tr" }, {}],
    ["a direct authority is named", "B-T", { "vivu-vevar.tsa.selection": direct }, { timestamp_source: { kind: "direct", url: "http://tsa.ornek.com.tr", use_stored_credential: true } }],
  ] as const)("%s", async (_name, level, storage, expected) => {
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    openWorkspace(kPdf, { ...kField, level });
    const sent = recordCalls();
    void signDocument();
    const request = sent[0]!.args.request as Record<string, unknown>;
    expect(request.level).toBe(level);
    const optional = Object.fromEntries(Object.entries(request).filter(([k]) => ["archive_tsa_url", "timestamp_source", "expected_sha256"].includes(k)));
    expect(optional).toEqual(expected);
  });

  test("the document's digest goes as expected_sha256 once computed", async () => {
    openWorkspace({ ...kPdf, sha256: "ab".repeat(32) });
    const sent = recordCalls();
    void signDocument();
    expect((sent[0]!.args.request as Record<string, unknown>).expected_sha256).toBe("ab".repeat(32));
  });
});

describe("preconditions", () => {
  test.each<[string, Partial<SigningState>, [boolean, boolean]?, string?]>([
    ["an empty PIN", { pin: "" }],
    ["a running attempt", { signing: true }],
    ["a final try not confirmed", { needsLockoutConfirm: true }, [false, true]],
    ["a revocation check not confirmed", { needsRevocationConfirm: true }, [true, false]],
    ["no certificate", {}, undefined, "no-cert"],
    ["a signed output to open first", {}, undefined, "reopen"],
  ])("%s: nothing is sent and nothing changes", async (_name, signing, confirm = [false, false], extra) => {
    const key = openWorkspace();
    if (extra === "no-cert") tokenStateStore.set({ ...tokenStateStore.get(), selectedThumbprint: null });
    if (extra === "reopen") workspaces.recordSignature(key, "f0", "/b/cikti.pdf");
    signingStore.set({ ...signingStore.get(), ...signing });
    const before = signingStore.get();
    const sent = recordCalls();
    await signDocument(...confirm);
    expect(sent).toEqual([]);
    expect(signingStore.get()).toBe(before);
  });
});

describe("outcomes", () => {
  // Both confirmations pending before the attempt, which confirms both.
  const question = { kind: "revocation-unavailable" as const, message: "", code: "GATE_DISABLED", recentOverrides: 4 };
  const pending: Partial<SigningState> = {
    needsLockoutConfirm: true,
    lockoutConfirmed: false,
    needsRevocationConfirm: true,
    revocationQuestion: question,
    notice: question,
  };
  const kept = { needsLockoutConfirm: true, lockoutConfirmed: false, needsRevocationConfirm: true, revocationQuestion: question, pinModalOpen: true };
  const dropped = { needsLockoutConfirm: false, lockoutConfirmed: true, needsRevocationConfirm: false, revocationQuestion: null, pinModalOpen: true };
  test.each<[string, unknown, Partial<SigningState>]>([
    [
      "signed closes the dialog",
      { status: "signed", output_path: "/b/sozlesme_imzali.pdf", achieved_level: "B-T", timestamp_degraded: null },
      {
        notice: { kind: "success", outputPath: "/b/sozlesme_imzali.pdf", achievedLevel: "B-T", timestampDegraded: null },
        lastOutputPath: "/b/sozlesme_imzali.pdf",
        writtenPaths: ["/b/sozlesme_imzali.pdf"],
        needsLockoutConfirm: false,
        needsRevocationConfirm: false,
        revocationQuestion: null,
        pinModalOpen: false,
      },
    ],
    ["cancelled drops both confirmations", { status: "cancelled" }, { ...dropped, notice: { kind: "info", message: "Kaydetme iptal edildi. Belge imzalanmadı." } }],
    [
      "pin_incorrect at the final try",
      { status: "pin_incorrect", remaining_hint: 1, final_try: true, count_low: true },
      { notice: { kind: "pin-incorrect", remainingHint: 1, finalTry: true, countLow: true }, needsLockoutConfirm: true, lockoutConfirmed: true, needsRevocationConfirm: true, revocationQuestion: question },
    ],
    [
      "pin_incorrect with tries left",
      { status: "pin_incorrect", remaining_hint: "iki", final_try: false, count_low: false },
      { notice: { kind: "pin-incorrect", remainingHint: null, finalTry: false, countLow: false }, needsLockoutConfirm: false, lockoutConfirmed: true, needsRevocationConfirm: true, revocationQuestion: question },
    ],
    [
      "final_try_confirm_required, only assumed",
      { status: "final_try_confirm_required", confirmed: false, count_low: false },
      { ...kept, notice: { kind: "lockout-precheck" } },
    ],
    [
      "token_locked",
      { status: "token_locked" },
      { ...dropped, notice: { kind: "error", message: "PIN kilitlendi. Kartınızı kart yönetim yazılımıyla (PUK) açmanız gerekiyor." } },
    ],
    ["cert_invalid", { status: "cert_invalid", code: "CERT_EXPIRED", message_tr: "Sertifikanızın süresi dolmuş." }, { ...dropped, notice: { kind: "error", message: "Sertifikanızın süresi dolmuş." } }],
    [
      "revocation_unavailable keeps the final-try confirmation",
      { status: "revocation_unavailable_confirm_required", message_tr: "OCSP yanıt vermedi", code: "UNVERIFIABLE" },
      {
        ...kept,
        notice: { kind: "revocation-unavailable", message: "OCSP yanıt vermedi", code: "UNVERIFIABLE", recentOverrides: 0 },
        revocationQuestion: { kind: "revocation-unavailable", message: "OCSP yanıt vermedi", code: "UNVERIFIABLE", recentOverrides: 0 },
      },
    ],
    ["a reply of no known status", { status: "bilinmiyor" }, { ...kept, notice: { kind: "error", message: "İmzalama tamamlanamadı. Lütfen tekrar deneyin." } }],
    ["a blank rejection", new Rejection("   "), { ...kept, notice: { kind: "error", message: "İmzalama tamamlanamadı. Lütfen tekrar deneyin." } }],
    [
      "a rejection with its text",
      new Rejection("Belge açıldıktan sonra değişmiş. Lütfen dosyayı yeniden açıp tekrar imzalayın."),
      { ...kept, notice: { kind: "error", message: "Belge açıldıktan sonra değişmiş. Lütfen dosyayı yeniden açıp tekrar imzalayın." } },
    ],
  ])("%s", async (_name, reply, expected) => {
    const key = openWorkspace();
    signingStore.set({ ...signingStore.get(), ...pending });
    recordCalls(() => reply);
    await signDocument(true, true);
    expect(signingStore.get()).toMatchObject({ ...expected, signing: false, currentStep: null, pin: "" });
    const signed = (reply as { status?: string }).status === "signed";
    expect(workspacesStore.get().byKey[key]).toMatchObject({
      fields: [{ id: "f1", state: signed ? "signed" : "empty" }],
      signedOutputPath: signed ? "/b/sozlesme_imzali.pdf" : null,
    });
  });

  test("progress sets the current step and remembers a skipped check", async () => {
    openWorkspace();
    const sent = recordCalls();
    void signDocument();
    const ch = Number(String(sent[0]!.args.progress).split(":")[1]);
    const steps: [string | null, string | null][] = [];
    ["document_check", "cert_revocation_partial", "pin_and_sign"].forEach((step, i) => {
      deliver({ t: "c", ch, i, v: { type: "step_started", step } });
      steps.push([signingStore.get().currentStep, signingStore.get().revocationSkippedStep]);
    });
    expect(steps).toEqual([
      ["document_check", null],
      ["cert_revocation_partial", "cert_revocation_partial"],
      ["pin_and_sign", "cert_revocation_partial"],
    ]);
  });

  test("a signature marks the field of the workspace it started in, whichever is shown when it ends", async () => {
    const first = openWorkspace();
    const sent = recordCalls();
    const running = signDocument();
    const second = openWorkspace({ ...kPdf, path: "/b/diger.pdf" }, { ...kField, id: "f2" });
    deliver({ t: "r", id: sent[0]!.id, ok: true, v: { status: "signed", output_path: "/b/sozlesme_imzali.pdf", achieved_level: "B-B", timestamp_degraded: null } });
    await running;
    await settle();
    expect(activeWorkspace()).toBe(workspacesStore.get().byKey[second]);
    expect(workspacesStore.get().byKey[first]).toMatchObject({ fields: [{ state: "signed" }], signedOutputPath: "/b/sozlesme_imzali.pdf" });
    expect(workspacesStore.get().byKey[second]).toMatchObject({ fields: [{ state: "empty" }], signedOutputPath: null });
  });
});

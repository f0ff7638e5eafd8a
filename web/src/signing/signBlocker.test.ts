import { describe, expect, test } from "vitest";
import { loggedOutSession, type SessionState } from "../session/session";
import { kInitialWorkspace, type DocumentWorkspace, type OpenedPdf, type SignatureField } from "../viewer/workspaceStore";
import { signBlocker, signTarget } from "./signBlocker";
import { initialSigningState } from "./signingStore";
import { initialTokenState, type TokenState } from "./tokenState";

const page = { geom: { wm: 595, hm: 842, rotate: 0, llx: 0, lly: 0 }, baseWidth: 595, baseHeight: 842 };
const pdf: OpenedPdf = { path: "/b/sozlesme.pdf", bytes: new Uint8Array([1]), pages: [page] };
const field = (id: string, state: SignatureField["state"] = "empty"): SignatureField => ({
  id,
  page: 0,
  fraction: { x: 0.1, y: 0.1, w: 0.2, h: 0.1 },
  state,
});
const ws = (changes: Partial<DocumentWorkspace>): DocumentWorkspace => ({ ...kInitialWorkspace, pdf, ...changes });

const signedIn: SessionState = { ...loggedOutSession, logged_in: true };
const withCert: TokenState = { ...initialTokenState, phase: "ready", selectedThumbprint: "ab12" };
const idle = initialSigningState;
const running = { ...initialSigningState, signing: true };

describe("signBlocker", () => {
  // Each row holds where the rows above it do not.
  test.each([
    ["1 nobody signed in, even without a PDF", loggedOutSession, ws({ pdf: null }), withCert, idle, "İmzalamak için giriş yapın."],
    ["2 no PDF", signedIn, ws({ pdf: null }), withCert, idle, "Önce bir PDF belgesi açın."],
    [
      "3 this document's signed output must be opened",
      signedIn,
      ws({ fields: [field("a", "signed")], signedOutputPath: "/b/sozlesme_imzali.pdf" }),
      withCert,
      idle,
      "Yeni imza eklemek için imzalı çıktıyı açın: /b/sozlesme_imzali.pdf",
    ],
    ["4 the target is signed, even with no certificate", signedIn, ws({ fields: [field("a", "signed")] }), initialTokenState, idle, "Bu alan zaten imzalı."],
    ["5 no certificate", signedIn, ws({ fields: [field("a")] }), initialTokenState, idle, "USB token takın ve sertifika seçin."],
    ["6 a signature runs", signedIn, ws({ fields: [field("a")] }), withCert, running, "İmzalama sürüyor."],
    ["7 one unselected field is the target", signedIn, ws({ fields: [field("a")] }), withCert, idle, null],
    ["8 no fields", signedIn, ws({ fields: [] }), withCert, idle, "Önce belge üzerine bir imza alanı çizin."],
    ["9 two fields, none selected", signedIn, ws({ fields: [field("a"), field("b")] }), withCert, running, "İmzalanacak alanı listeden seçin."],
  ])("row %s", (_row, session, workspace, token, signing, expected) => {
    expect(signBlocker(session, workspace, token, signing)).toBe(expected);
  });
});

describe("signTarget", () => {
  test.each([
    ["the selected field", ws({ fields: [field("a"), field("b")], selectedId: "b" }), "b"],
    ["the only field when none is selected", ws({ fields: [field("a")] }), "a"],
    ["none of two unselected fields", ws({ fields: [field("a"), field("b")] }), null],
    ["none without fields", ws({ fields: [] }), null],
    ["none when the selection names a removed field", ws({ fields: [field("a")], selectedId: "gone" }), null],
  ])("%s", (_name, workspace, expected) => {
    expect(signTarget(workspace)?.id ?? null).toBe(expected);
  });
});

// Where a signature would go, and the first reason why none can be asked for now.
import type { SessionState } from "../session/session";
import type { DocumentWorkspace, SignatureField } from "../viewer/workspaceStore";
import type { SigningState } from "./signingStore";
import type { TokenState } from "./tokenState";

export function signTarget(ws: DocumentWorkspace): SignatureField | null {
  if (ws.selectedId !== null) return ws.fields.find((f) => f.id === ws.selectedId) ?? null;
  return ws.fields.length === 1 ? (ws.fields[0] ?? null) : null;
}

export function signBlocker(
  session: SessionState,
  ws: DocumentWorkspace,
  token: TokenState,
  signing: SigningState,
): string | null {
  if (!session.logged_in) return "İmzalamak için giriş yapın.";
  if (!ws.pdf) return "Önce bir PDF belgesi açın.";
  if (ws.signedOutputPath !== null) return `Yeni imza eklemek için imzalı çıktıyı açın: ${ws.signedOutputPath}`;
  const target = signTarget(ws);
  if (target) {
    if (target.state === "signed") return "Bu alan zaten imzalı.";
    if (token.selectedThumbprint === null) return "USB token takın ve sertifika seçin.";
    if (signing.signing) return "İmzalama sürüyor.";
    return null;
  }
  if (ws.fields.length === 0) return "Önce belge üzerine bir imza alanı çizin.";
  return "İmzalanacak alanı listeden seçin.";
}

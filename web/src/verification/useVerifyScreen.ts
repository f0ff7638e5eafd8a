// The verification screen's own state, kept while its tab exists, and its
// two runs. A cancelled dialog answers null and leaves the state as it was.
import { useState } from "react";
import { callCommand } from "../ipc/bridge";
import { failureText } from "../lib/failureText";
import { openDocument } from "../viewer/openDocument";
import type { BulkVerifyResult, VerifyDto } from "./report";
import { adoptVerification, resetVerification } from "./verificationStore";

export type VerifyScreenState =
  | { kind: "idle" }
  | { kind: "done"; result: VerifyDto }
  | { kind: "batch"; result: BulkVerifyResult }
  | { kind: "error"; message: string };

const kDocumentFailed = "Belge doğrulanamadı. Lütfen tekrar deneyin.";
const kFolderFailed = "Klasör doğrulanamadı. Lütfen tekrar deneyin.";

function isVerifyDto(value: unknown): value is VerifyDto {
  const dto = value as VerifyDto;
  return typeof dto?.path === "string" && typeof dto.report === "object" && dto.report !== null;
}

function isFolderResult(value: unknown): value is BulkVerifyResult {
  return Array.isArray((value as BulkVerifyResult)?.entries);
}

export function useVerifyScreen() {
  const [state, setState] = useState<VerifyScreenState>({ kind: "idle" });
  const [busy, setBusy] = useState(false);

  const run = async (work: () => Promise<void>, fallback: string) => {
    setBusy(true);
    try {
      await work();
    } catch (reason) {
      setState({ kind: "error", message: failureText(reason, fallback) });
    } finally {
      setBusy(false);
    }
  };

  const verifyFile = () =>
    run(async () => {
      const result = await callCommand<unknown>("verify_document", { path: null, originalPath: null });
      if (result === null) return;
      // An answer of another shape is no result: the screen's own sentence shows.
      if (!isVerifyDto(result)) throw kDocumentFailed;
      setState({ kind: "done", result });
      adoptVerification(result.path, result.report);
      void openDocument(result.path, { newTab: false });
    }, kDocumentFailed);

  const verifyFolder = () =>
    run(async () => {
      const result = await callCommand<unknown>("verify_folder", { dir: null });
      if (result === null) return;
      if (!isFolderResult(result)) throw kFolderFailed;
      setState({ kind: "batch", result });
      resetVerification();
    }, kFolderFailed);

  return { state, busy, verifyFile, verifyFolder };
}

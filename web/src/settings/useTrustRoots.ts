// The trusted root certificates group's state and its actions. Every action
// but loading and dropping the preview clears both messages and runs busy;
// a failed action leaves the list, the preview and the address as they were.
import { useCallback, useEffect, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { failureText } from "../lib/failureText";
import { trustRootListOf, trustRootPreviewOf, type TrustRootList, type TrustRootPreview } from "./trustRoots";

const kListFailed = "Sertifika listesi okunamadı.";
const kFileFailed = "Dosya okunamadı.";
const kUrlFailed = "Adresten sertifika alınamadı.";
const kAddFailed = "Sertifika eklenemedi.";
const kRemoveFailed = "Sertifika kaldırılamadı.";

export function useTrustRoots() {
  const [list, setList] = useState<TrustRootList | null>(null);
  const [preview, setPreview] = useState<TrustRootPreview | null>(null);
  const [address, setAddress] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      const next = trustRootListOf(await callCommand<unknown>("trust_roots_list"));
      if (next === null) throw kListFailed;
      setList(next);
    } catch {
      setError(kListFailed);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const act = async (work: () => Promise<void>, fallback: string) => {
    setError(null);
    setSuccess(null);
    setBusy(true);
    try {
      await work();
    } catch (reason) {
      setError(failureText(reason, fallback));
    } finally {
      setBusy(false);
    }
  };

  const previewFrom = async (command: string, args: Record<string, unknown>, fallback: string) => {
    const answer = await callCommand<unknown>(command, args);
    if (answer === null) return;
    const next = trustRootPreviewOf(answer);
    if (next === null) throw fallback;
    setPreview(next);
  };

  const previewFile = () => act(() => previewFrom("trust_root_preview_file", {}, kFileFailed), kFileFailed);

  const previewUrl = () => {
    const url = address.trim();
    if (url === "") return Promise.resolve();
    return act(() => previewFrom("trust_root_preview_url", { url }, kUrlFailed), kUrlFailed);
  };

  const add = () => {
    const shown = preview;
    if (shown === null) return Promise.resolve();
    return act(async () => {
      const stored = (await callCommand<{ subject_cn?: unknown } | null>("trust_root_add", { derB64: shown.der_b64 })) ?? {};
      setPreview(null);
      setAddress("");
      setSuccess(`"${typeof stored.subject_cn === "string" ? stored.subject_cn : shown.subject_cn}" güvenilen köklere eklendi.`);
      await load();
    }, kAddFailed);
  };

  const remove = (fileName: string) =>
    act(async () => {
      await callCommand("trust_root_remove", { fileName });
      setSuccess("Sertifika güvenilen köklerden kaldırıldı.");
      await load();
    }, kRemoveFailed);

  return {
    list,
    preview,
    address,
    busy,
    error,
    success,
    setAddress,
    previewFile,
    previewUrl,
    add,
    remove,
    dropPreview: () => setPreview(null),
  };
}

// The settings page "Güncelleme": the installed version and a check of its own,
// which reaches the update store only by showing an available update.
import { useState } from "react";
import { callCommand } from "../ipc/bridge";
import { errorText, readUpdateCheck, showAvailableUpdate, type AvailableUpdate } from "./updateStore";
import { useAppVersion } from "../lib/useAppVersion";

type PageState =
  | { kind: "idle" | "checking" | "up_to_date" }
  | { kind: "available"; update: AvailableUpdate }
  | { kind: "error"; message: string };

const kLead = "Güncelleme denetlenemedi: ";

export function UpdateSettingsPage() {
  const installed = useAppVersion();
  const [state, setState] = useState<PageState>({ kind: "idle" });
  const check = async () => {
    setState({ kind: "checking" });
    try {
      const answer = readUpdateCheck(await callCommand("check_for_update"));
      if (answer.status === "available") {
        setState({ kind: "available", update: answer });
        showAvailableUpdate(answer);
      } else if (answer.status === "up_to_date") setState({ kind: "up_to_date" });
      else setState({ kind: "error", message: kLead + answer.message });
    } catch (reason) {
      setState({ kind: "error", message: kLead + errorText(reason) });
    }
  };
  const checking = state.kind === "checking";
  return (
    <>
      <p className="settings-page__hint">
        Yüklü sürüm: <strong>{installed}</strong>
      </p>
      <p className="settings-page__hint">
        Güncellemeler imzalı (minisign) olarak indirilir ve doğrulanır. Yalnızca imzası doğrulanan sürümler kurulur. İndirmeyi siz
        onaylarsınız.
      </p>
      <div className="settings-group__actions">
        <button type="button" className="button" disabled={checking} onClick={() => void check()}>
          {checking ? "Denetleniyor…" : "Şimdi denetle"}
        </button>
        {state.kind === "available" && (
          <button type="button" className="button button--primary" onClick={() => showAvailableUpdate(state.update)}>
            Yeni sürümü göster ({state.update.version})
          </button>
        )}
      </div>
      {state.kind === "up_to_date" && (
        <p className="settings-page__success" role="status">
          Uygulamanız güncel.
        </p>
      )}
      {state.kind === "available" && <p role="status">Yeni sürüm mevcut: {state.update.version}</p>}
      {state.kind === "error" && (
        <p className="settings-group__error" role="alert">
          {state.message}
        </p>
      )}
    </>
  );
}

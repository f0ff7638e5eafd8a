// "Dışa Aktar" and "İçe Aktar" of the template bar: the native side writes,
// inspects and imports bundles; the page reads the file and asks the one
// question of a conflicting template.
import { useRef, useState, type ChangeEvent } from "react";
import { callCommand } from "../ipc/bridge";
import { importDecisionTexts } from "./importDecisionTexts";
import { readBundleFile } from "./readBundleFile";
import { storeErrorText } from "./storeErrorText";

type Resolution = "copy-safe" | "overwrite" | "skip";

interface Inspection {
  blocking?: boolean;
  messages?: unknown[];
  checksum_mismatch?: boolean;
  template_collision?: string;
}

interface Props {
  templateId: string;
  onImported(report: unknown): void;
}

const kChecksumWarning =
  "Uyarı: paketin bütünlük özeti uyuşmuyor (dosya dışa aktarıldıktan sonra değişmiş olabilir). İçe aktarma yine de denenecek.";

export function BundleTransferControls({ templateId, onImported }: Props) {
  const [status, setStatus] = useState("");
  const [warning, setWarning] = useState("");
  const [conflict, setConflict] = useState<{ text: string; mismatch: boolean } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const exportBundle = async () => {
    try {
      const path = await callCommand<string | null>("template_export_to_path", { templateId });
      if (path !== null) setStatus("Şablon dışa aktarıldı");
    } catch (reason) {
      setStatus(`Dışa aktarma başarısız: ${storeErrorText(reason)}`);
    }
  };

  const importWith = async (text: string, mismatch: boolean, resolution: Resolution) => {
    setConflict(null);
    if (resolution === "skip") {
      setStatus("İçe aktarma atlandı");
      return;
    }
    try {
      const report = await callCommand<{ template_decision?: unknown }>("template_import_bundle", {
        bundleJson: text,
        resolution,
        allowChecksumMismatch: mismatch,
      });
      setStatus(importDecisionTexts(report?.template_decision));
      onImported(report);
    } catch (reason) {
      setStatus(`İçe aktarma başarısız: ${storeErrorText(reason)}`);
    }
  };

  const chooseBundle = () => {
    setWarning("");
    setStatus("");
    fileInput.current?.click();
  };

  const importBundle = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    try {
      const text = await readBundleFile(file);
      if (text === null) return;
      const inspection = (await callCommand<Inspection>("template_import_inspect", { bundleJson: text })) ?? {};
      if (inspection.blocking) {
        const messages = (inspection.messages ?? []).map(String);
        setStatus(messages.length > 0 ? messages.join(" · ") : "Paket içe aktarılamaz");
        return;
      }
      const mismatch = inspection.checksum_mismatch === true;
      if (mismatch) setWarning(kChecksumWarning);
      if (inspection.template_collision === "different") {
        setConflict({ text, mismatch });
        return;
      }
      await importWith(text, mismatch, "copy-safe");
    } catch (reason) {
      setStatus(`İçe aktarma başarısız: ${storeErrorText(reason)}`);
    }
  };

  return (
    <div className="bundle-controls">
      <button type="button" disabled={templateId === ""} onClick={() => void exportBundle()}>
        Dışa Aktar
      </button>
      <button type="button" onClick={chooseBundle}>
        İçe Aktar
      </button>
      <input
        ref={fileInput}
        type="file"
        accept=".json,application/json"
        aria-label="Paket dosyası"
        hidden
        onChange={(e) => void importBundle(e)}
      />
      {warning && <p role="alert">{warning}</p>}
      {status && <p role="status">{status}</p>}
      {conflict && (
        <div role="dialog" aria-label="İçe aktarma çakışması" className="bundle-controls__conflict">
          <p>Aynı kimlikte, içeriği farklı bir şablon zaten kayıtlı. Nasıl devam edilsin?</p>
          <button type="button" onClick={() => void importWith(conflict.text, conflict.mismatch, "copy-safe")}>
            Kopya Olarak Al
          </button>
          <button type="button" onClick={() => void importWith(conflict.text, conflict.mismatch, "overwrite")}>
            Üzerine Yaz
          </button>
          <button type="button" onClick={() => void importWith(conflict.text, conflict.mismatch, "skip")}>
            Atla
          </button>
        </div>
      )}
    </div>
  );
}

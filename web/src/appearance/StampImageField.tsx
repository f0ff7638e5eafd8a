// "Damga görseli": upload of the user's own stamp image, reduced in the page
// to at most 256 px and stored by the native side under its content's name.
import { useRef, useState, type ChangeEvent } from "react";
import { callCommand } from "../ipc/bridge";
import { baseName } from "../lib/fileName";
import type { AppearancePolicy } from "../viewer/workspaceStore";
import { imageToPngBase64 } from "./imageToPngBase64";

export const kLogoErrorText = "Görsel yüklenemedi. PNG veya JPG deneyin.";

interface Props {
  policy: AppearancePolicy;
  change(next: AppearancePolicy): void;
}

export function StampImageField({ policy, change }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const [error, setError] = useState<string | null>(null);
  // The upload finishes later: it writes into the policy as it is then.
  const latest = useRef(policy);
  latest.current = policy;

  const onFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    setError(null);
    try {
      const png = await imageToPngBase64(file);
      const path = await callCommand<unknown>("store_signature_logo", { pngBase64: png });
      if (typeof path !== "string" || path === "") throw new Error("no path");
      change({ ...latest.current, image_ref: path });
    } catch {
      setError(kLogoErrorText);
    }
  };

  const remove = () => {
    const { image_ref: _removed, ...rest } = policy;
    change(rest);
  };

  return (
    <fieldset className="appearance-editor__group">
      <legend>Damga görseli</legend>
      <div className="appearance-editor__row">
        <button type="button" onClick={() => input.current?.click()}>
          Kendi görselini yükle
        </button>
        {policy.image_ref && (
          <button type="button" onClick={remove}>
            Kaldır
          </button>
        )}
        <input
          ref={input}
          type="file"
          accept="image/png,image/jpeg"
          aria-label="Damga görseli dosyası"
          hidden
          onChange={(e) => void onFile(e)}
        />
      </div>
      <p className="appearance-editor__hint">
        {policy.image_ref ? baseName(policy.image_ref) || policy.image_ref : "Varsayılan: e-imzalıdır görseli"}
      </p>
      {error && <p className="appearance-editor__error">{error}</p>}
    </fieldset>
  );
}

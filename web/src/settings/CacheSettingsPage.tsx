// The settings page "Önbellek": the count of remembered recent documents and
// their clearing. The cleared status lasts while the list stays empty.
import { useState } from "react";
import { useStore } from "../lib/store";
import { recentFiles, recentFilesStore } from "../viewer/recentFiles";

export function CacheSettingsPage() {
  const list = useStore(recentFilesStore);
  const [cleared, setCleared] = useState(false);
  const clear = () => {
    recentFiles.clear();
    setCleared(true);
  };
  return (
    <>
      <p className="settings-page__hint">
        "Son açılan belgeler" listesi bu bilgisayarda saklanır. Belge içerikleri saklanmaz; yalnızca dosya yolları hatırlanır ve bu
        bilgisayardan dışarı çıkmaz.
      </p>
      <p className="settings-page__hint">
        Kayıtlı son belge sayısı: <strong>{list.length}</strong>
      </p>
      <button type="button" className="button" disabled={list.length === 0} onClick={clear}>
        Son belgeler listesini temizle
      </button>
      {cleared && list.length === 0 && (
        <p className="settings-page__success" role="status">
          Son belgeler listesi temizlendi.
        </p>
      )}
    </>
  );
}

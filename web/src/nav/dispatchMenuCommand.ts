// Runs one menu item by its id, for the in-window menu bar, the native
// menu's events and the profile menu's settings entry.
import { exitApp, ignoreFailure, openExternal, openLogDir } from "../ipc/commands";
import { kHelpPageUrl } from "../settings";
import { openDocument } from "../viewer/openDocument";
import { nav } from "./navigation";
import { setupWizard } from "./setupWizard";

export function dispatchMenuCommand(id: string): void {
  switch (id) {
    case "dosya.ac":
      nav.goHome();
      void openDocument();
      return;
    case "dosya.cikis":
      ignoreFailure(exitApp());
      return;
    case "yardim.kilavuz":
      ignoreFailure(openExternal(kHelpPageUrl));
      return;
    case "yardim.surucu_kurulum":
      setupWizard.show();
      return;
    case "yardim.guncelle":
      // The update check's dialog takes the slot; it does its own checking.
      nav.openDialog("update");
      return;
    case "yardim.gunluk":
      void openLogDir();
      return;
    default:
      // "imza.at" opens the PIN dialog once signing from the page exists.
      nav.routeMenuId(id);
  }
}

// Runs one menu item by its id, for the in-window menu bar, the native
// menu's events and the profile menu's settings entry.
import { exitApp, ignoreFailure, openExternal, openLogDir } from "../ipc/commands";
import { kHelpPageUrl } from "../settings";
import { openPinDialog } from "../signing/signingStore";
import { manualUpdateCheck } from "../update/updateStore";
import { openDocument } from "../viewer/openDocument";
import { isOpening } from "../viewer/openings";
import { nav, navigationStore } from "./navigation";
import { setupWizard } from "./setupWizard";
import { showStatusNote } from "./statusNote";

export function dispatchMenuCommand(id: string): void {
  switch (id) {
    case "dosya.ac":
      // Disabled while a document opens, also when the native menu sends it.
      if (isOpening()) return;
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
      void manualUpdateCheck();
      return;
    case "yardim.gunluk":
      void openLogDir();
      return;
    case "imza.at":
      // The shown document's workspace is the active one; other views have
      // no document to sign.
      if (navigationStore.get().view.kind === "document") openPinDialog();
      else showStatusNote("Önce bir belge açın.");
      return;
    default:
      nav.routeMenuId(id);
  }
}

// Renders the navigation store's single dialog slot.
import { useStore } from "../lib/store";
import { navigationStore } from "../nav/navigation";
import { AboutDialog } from "./AboutDialog";
import { PlainDialog } from "./PlainDialog";
import { TelemetryConsentDialog } from "./TelemetryConsentDialog";

export function DialogHost() {
  const { dialog } = useStore(navigationStore);
  switch (dialog.kind) {
    case "about":
      return <AboutDialog />;
    case "telemetry-consent":
      return <TelemetryConsentDialog />;
    // The update and sign-in dialogs take these slots with their own screens.
    case "update":
      return <PlainDialog title="Güncelleme">{null}</PlainDialog>;
    case "login":
      return <PlainDialog title="Giriş">{null}</PlainDialog>;
    case "none":
      return null;
  }
}

// Renders the navigation store's single dialog slot.
import { useStore } from "../lib/store";
import { LoginDialog } from "../session/LoginDialog";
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
    // The update dialog takes this slot with its own screen.
    case "update":
      return <PlainDialog title="Güncelleme">{null}</PlainDialog>;
    case "login":
      return <LoginDialog />;
    case "none":
      return null;
  }
}

// Renders the navigation store's single dialog slot.
import { useStore } from "../lib/store";
import { LoginDialog } from "../session/LoginDialog";
import { navigationStore } from "../nav/navigation";
import { AboutDialog } from "./AboutDialog";
import { UpdateDialog } from "../update/UpdateDialog";
import { TelemetryConsentDialog } from "./TelemetryConsentDialog";

export function DialogHost() {
  const { dialog } = useStore(navigationStore);
  switch (dialog.kind) {
    case "about":
      return <AboutDialog />;
    case "telemetry-consent":
      return <TelemetryConsentDialog />;
    case "update":
      return <UpdateDialog />;
    case "login":
      return <LoginDialog />;
    case "none":
      return null;
  }
}

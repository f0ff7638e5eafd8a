// The page's root: chrome, the split with the central panes and the side
// panel, the dialog slot and the start-up effects.
import { OrganizationView } from "./account/OrganizationView";
import { ProfileView } from "./account/ProfileView";
import { BulkWizard } from "./bulk/BulkWizard";
import { MenuBar } from "./chrome/MenuBar";
import { MainSplit } from "./chrome/MainSplit";
import { PendingView } from "./chrome/PendingView";
import { SidePanel } from "./chrome/SidePanel";
import { StatusBar } from "./chrome/StatusBar";
import { TabBar } from "./chrome/TabBar";
import { Toolbar } from "./chrome/Toolbar";
import { DialogHost } from "./dialogs/DialogHost";
import { DeviceView } from "./device/DeviceView";
import { useStore } from "./lib/store";
import { navigationStore, tabKey, tabTitle, type View } from "./nav/navigation";
import { setupWizardStore } from "./nav/setupWizard";
import { SettingsView } from "./settings/SettingsView";
import { DriverSetupWizard } from "./setup/DriverSetupWizard";
import { OnboardingTour } from "./onboarding/OnboardingTour";
import { useCloseTabShortcut } from "./startup/useCloseTabShortcut";
import { useOnboarding } from "./startup/useOnboarding";
import { useStartupSubscriptions } from "./startup/useStartupSubscriptions";
import { useStoredTheme } from "./startup/useStoredTheme";
import { useWorkspaceFollowsTabs } from "./startup/useWorkspaceFollowsTabs";
import { SignatureDetailDialog } from "./verification/SignatureDetailDialog";
import { VerifyView } from "./verification/VerifyView";
import { PersonsPage } from "./persons/PersonsPage";
import { TemplateEditorPage } from "./templates/TemplateEditorPage";
import { DocumentCanvas } from "./viewer/DocumentCanvas";

function Screen({ view }: { view: View }) {
  if (view.kind === "home" || view.kind === "document") return <DocumentCanvas mode="sign" />;
  if (view.kind === "bulk") return <BulkWizard />;
  if (view.kind === "verify") return <VerifyView canvas={<DocumentCanvas mode="view" />} />;
  if (view.kind === "settings") return <SettingsView page={view.page} />;
  if (view.kind === "device-test") return <DeviceView />;
  if (view.kind === "templates") return <TemplateEditorPage />;
  if (view.kind === "persons") return <PersonsPage />;
  if (view.kind === "profile") return <ProfileView />;
  if (view.kind === "org") return <OrganizationView />;
  return <PendingView title={tabTitle(view)} />;
}

// One pane per open tab; hidden panes keep their state, except home and
// document panes, whose canvas is built afresh at every showing.
function CentralStack() {
  const { tabs, view } = useStore(navigationStore);
  const shownKey = tabKey(view);
  return (
    <div className="central-stack">
      {tabs.map((tab) => {
        const key = tabKey(tab);
        const active = key === shownKey;
        if (!active && (tab.kind === "home" || tab.kind === "document")) return null;
        return (
          <div key={key} className="central-stack__pane" hidden={!active} aria-hidden={!active || undefined}>
            <Screen view={tab} />
          </div>
        );
      })}
    </div>
  );
}

function sidePanelKind(view: View): "bulk" | "verify" | "templates" | "other" {
  return view.kind === "bulk" || view.kind === "verify" || view.kind === "templates" ? view.kind : "other";
}

export function AppRoot() {
  const { view } = useStore(navigationStore);
  const wizard = useStore(setupWizardStore);
  useStoredTheme();
  const onboarding = useOnboarding();
  useStartupSubscriptions();
  useWorkspaceFollowsTabs();
  useCloseTabShortcut();
  return (
    <div className="app">
      <MenuBar />
      <Toolbar />
      <MainSplit
        central={
          <div className="central-host">
            <TabBar />
            <CentralStack />
          </div>
        }
        side={<SidePanel kind={sidePanelKind(view)} />}
      />
      <StatusBar />
      <DialogHost />
      <SignatureDetailDialog />
      {wizard.visible && <DriverSetupWizard />}
      {onboarding && <OnboardingTour />}
    </div>
  );
}

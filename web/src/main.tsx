// Start-up of the main page: error hooks first, then the first render, and
// the ready handshake at once without waiting for it.
import "./styles/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./AppRoot";
import { appReady, forceShow, ignoreFailure } from "./ipc/commands";
import { ErrorBoundary } from "./startup/ErrorBoundary";
import { installConsoleHook, installErrorHooks } from "./startup/errorHooks";

installErrorHooks();
installConsoleHook();

const root = document.getElementById("root");
if (!root) {
  ignoreFailure(forceShow());
  throw new Error("#root bulunamadı");
}
createRoot(root).render(
  <StrictMode>
    <ErrorBoundary>
      <AppRoot />
    </ErrorBoundary>
  </StrictMode>,
);
ignoreFailure(appReady());

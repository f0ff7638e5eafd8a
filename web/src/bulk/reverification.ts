// The frozen list opens again only when the login dialog completes a login:
// a new signed-in session value, then the dialog closed.
import { navigationStore } from "../nav/navigation";
import { sessionStore } from "../session/session";
import { bulkStore } from "./bulkState";
import { unfreezeAfterLogin } from "./bulkWizard";

export function watchReverification(): () => void {
  let session = sessionStore.get();
  let loggedIn = false;
  const offSession = sessionStore.subscribe(() => {
    const next = sessionStore.get();
    const fromDialog = navigationStore.get().dialog.kind === "login";
    if (bulkStore.get().awaitingReverify && fromDialog && next !== session && next.logged_in) loggedIn = true;
    session = next;
  });
  const offNav = navigationStore.subscribe(() => {
    if (!loggedIn || navigationStore.get().dialog.kind === "login") return;
    loggedIn = false;
    unfreezeAfterLogin();
  });
  return () => {
    offSession();
    offNav();
  };
}

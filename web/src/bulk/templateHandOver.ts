// The template editor's way back hands over a template while the wizard's
// pane waits hidden, mounted since it was first shown. Its list is read again
// when the bulk view is shown with a template pending, so the handed template
// is chosen on arrival and not only at the window's next focus.
import { navigationStore } from "../nav/navigation";
import { bulkStore } from "./bulkState";
import { loadBulkTemplates } from "./bulkWizard";

const bulkShown = () => navigationStore.get().view.kind === "bulk";

export function watchTemplateHandOver(): () => void {
  let shown = bulkShown();
  return navigationStore.subscribe(() => {
    const returned = bulkShown() && !shown;
    shown = bulkShown();
    const s = bulkStore.get();
    if (returned && s.pendingTemplateId !== null && !s.signing) void loadBulkTemplates();
  });
}

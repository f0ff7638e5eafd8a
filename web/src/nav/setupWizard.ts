// Visibility and progress of the driver set-up wizard.
import { createStore } from "../lib/store";

export interface SetupWizardState {
  visible: boolean;
  step: 1 | 2 | 3;
  selectedEshs: string | null;
}

const kHidden: SetupWizardState = { visible: false, step: 1, selectedEshs: null };

export const setupWizardStore = createStore<SetupWizardState>(kHidden);

function update(changes: Partial<SetupWizardState>): void {
  const state = setupWizardStore.get();
  const changed = (Object.keys(changes) as (keyof SetupWizardState)[]).some((k) => changes[k] !== state[k]);
  if (changed) setupWizardStore.set({ ...state, ...changes });
}

export const setupWizard = {
  show: () => update({ visible: true }),
  hide: () => setupWizardStore.set(kHidden),
  selectProvider: (id: string | null) => update({ selectedEshs: id }),
  setStep: (step: 1 | 2 | 3) => update({ step }),
  canAdvance(): boolean {
    const state = setupWizardStore.get();
    return state.step !== 1 || state.selectedEshs !== null;
  },
};

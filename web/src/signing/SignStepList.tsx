// The progress of a running signature, one row per step.
import { stepLabel, stepRows } from "./signSteps";

interface Props {
  steps: readonly string[];
  current: string | null;
  skipped: string | null;
}

export function SignStepList({ steps, current, skipped }: Props) {
  return (
    <ol className="pin-modal__steps" aria-live="polite" aria-label="İmza adımları">
      {stepRows(steps, current, skipped).map(({ step, state }) => (
        <li key={step} className={`pin-modal__step pin-modal__step--${state}`} data-state={state}>
          <span className="pin-modal__dot" aria-hidden="true" />
          {stepLabel(step)}
        </li>
      ))}
    </ol>
  );
}

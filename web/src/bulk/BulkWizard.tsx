// The bulk signing view: the step indicator, the shown step or the freeze
// gate, and the footer that moves between steps.
import { useEffect, useState } from "react";
import { useStore } from "../lib/store";
import { nav } from "../nav/navigation";
import { closeBulkPinDialog } from "./bulkRun";
import { useBulkViewShown } from "./BulkModal";
import { bulkStore, initialBulkState, resetBulk, selectedDocPaths } from "./bulkState";
import { checkBulkListAge, goToStep, kListCheckEveryMs, loadBulkTemplates, stepBlockReason } from "./bulkWizard";
import { BulkDocsStep } from "./BulkDocsStep";
import { BulkResultStep } from "./BulkResultStep";
import { BulkSignStep } from "./BulkSignStep";
import { BulkTemplateStep } from "./BulkTemplateStep";
import { DocsConfirmDialog } from "./DocsConfirmDialog";
import { FinalTryDialog } from "./FinalTryDialog";
import { FreezeGate } from "./FreezeGate";
import { watchReverification } from "./reverification";
import { watchTemplateHandOver } from "./templateHandOver";
import "./bulk.css";

const kSteps = ["Belgeler", "Şablon ve Rol", "İmzala", "Sonuç"] as const;

function StepIndicator({ step }: { step: number }) {
  return (
    <ol className="bulk-steps" aria-label="Toplu imzalama adımları">
      {kSteps.map((label, i) => {
        const n = i + 1;
        const state = n < step ? "done" : n === step ? "current" : "upcoming";
        return (
          <li key={label} className={`bulk-steps__item bulk-steps__item--${state}`} aria-current={state === "current" ? "step" : undefined}>
            <span className="bulk-steps__number">{n}</span> {label}
          </li>
        );
      })}
    </ol>
  );
}

// The list's age is checked on showing, every 30 seconds and on focus; the
// templates are read again on focus unless a run is going on, and on a
// return with a template handed over.
function useWizardChecks() {
  useEffect(() => {
    void loadBulkTemplates();
    checkBulkListAge(Date.now());
    const timer = setInterval(() => checkBulkListAge(Date.now()), kListCheckEveryMs);
    const onFocus = () => {
      checkBulkListAge(Date.now());
      if (!bulkStore.get().signing) void loadBulkTemplates();
    };
    window.addEventListener("focus", onFocus);
    const stopWatching = watchReverification();
    const stopTakingTemplates = watchTemplateHandOver();
    // A reset wizard is a new one: its template list is read again.
    const stopReloading = bulkStore.subscribe(() => {
      if (bulkStore.get() === initialBulkState) void loadBulkTemplates();
    });
    return () => {
      stopReloading();
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
      stopWatching();
      stopTakingTemplates();
    };
  }, []);
}

// The PIN goes with its dialog when the view is left.
function useClosePinWhenHidden() {
  const shown = useBulkViewShown();
  useEffect(() => {
    if (!shown) closeBulkPinDialog();
  }, [shown]);
}

function leave() {
  resetBulk();
  nav.goHome();
}

export function BulkWizard() {
  const s = useStore(bulkStore);
  const [confirmingDocs, setConfirmingDocs] = useState(false);
  useWizardChecks();
  useClosePinWhenHidden();
  const blocked = stepBlockReason(s);
  const next = () => (s.step === 1 ? setConfirmingDocs(true) : goToStep(3));
  return (
    <section className="bulk" aria-label="Toplu İmzala">
      <header className="bulk__head">
        <h1 className="bulk__title">Toplu İmzala</h1>
        <StepIndicator step={s.step} />
      </header>
      <div className="bulk__body">
        {s.listInactive ? (
          <FreezeGate />
        ) : (
          <>
            {s.step === 1 && <BulkDocsStep />}
            {s.step === 2 && <BulkTemplateStep />}
            {s.step === 3 && <BulkSignStep />}
            {s.step === 4 && <BulkResultStep />}
          </>
        )}
      </div>
      <footer className="bulk__footer">
        {(s.step === 2 || s.step === 3) && (
          <button type="button" className="button" disabled={s.signing} onClick={() => goToStep((s.step - 1) as 1 | 2)}>
            Geri
          </button>
        )}
        <span className="bulk__spacer" />
        {!s.signing && (
          <button type="button" className="button" onClick={leave}>
            {s.step === 4 ? "Kapat" : "İptal"}
          </button>
        )}
        {(s.step === 1 || s.step === 2) && (
          <button type="button" className="button button--primary" disabled={blocked !== null} title={blocked ?? undefined} onClick={next}>
            İleri
          </button>
        )}
      </footer>
      {confirmingDocs && (
        <DocsConfirmDialog
          count={selectedDocPaths(s).length}
          onCancel={() => setConfirmingDocs(false)}
          onConfirm={() => {
            setConfirmingDocs(false);
            goToStep(2);
          }}
        />
      )}
      {s.needsFinalTryConfirm && <FinalTryDialog />}
    </section>
  );
}

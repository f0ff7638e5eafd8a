// The driver set-up wizard: choose the certificate provider, install its card
// software, then rescan. Every way out hides it and resets it to step 1.
import { useEffect, useRef, useState } from "react";
import { callCommand } from "../ipc/bridge";
import { useDialogFocusTrap } from "../lib/dialogFocusTrap";
import { useStore } from "../lib/store";
import { setupWizard, setupWizardStore } from "../nav/setupWizard";
import { RescanPanel } from "./RescanPanel";
import {
  driverInstallSteps,
  driverPageUrl,
  kAssumedPlatform,
  kCertificateProviders,
  kStepTitles,
  nextStep,
  platformWarning,
  previousStep,
  type HostPlatform,
  type WizardStep,
} from "./wizardSteps";

function ProviderStep({ selected }: { selected: string | null }) {
  return (
    <fieldset className="setup__fieldset">
      <legend className="setup__legend">
        Sürücü kurulumu için önce hangi ESHS'nin (yetkili elektronik sertifika hizmet sağlayıcısı) kartını/tokenini kullandığınızı seçin.
      </legend>
      <div className="setup__radio-list">
        {kCertificateProviders.map((p) => (
          <label key={p.id} className="setup__radio">
            <input type="radio" name="eshs" value={p.id} checked={selected === p.id} onChange={() => setupWizard.selectProvider(p.id)} />
            {p.name}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

function InstallStep({ selected, platform }: { selected: string; platform: HostPlatform }) {
  const provider = kCertificateProviders.find((p) => p.id === selected);
  const warning = platformWarning(platform);
  const url = driverPageUrl(selected);
  return (
    <div className="setup__driver">
      <p className="setup__driver-intro">{provider?.name ?? selected} için resmî kart yazılımını indirip kurmanız gerekiyor.</p>
      {warning && (
        <p className="setup__warning" role="status">
          {warning}
        </p>
      )}
      <ol className="setup__driver-steps">
        {driverInstallSteps(provider?.software ?? selected, platform).map((text) => (
          <li key={text}>{text}</li>
        ))}
      </ol>
      {url && (
        <button type="button" className="setup__btn setup__btn--primary" onClick={() => callCommand("open_driver_url", { url }).catch(() => undefined)}>
          Resmî Sürücü Sayfasını Aç
        </button>
      )}
    </div>
  );
}

function usePlatform(): HostPlatform {
  const [platform, setPlatform] = useState(kAssumedPlatform);
  useEffect(() => {
    let shown = true;
    callCommand<Partial<HostPlatform>>("host_platform").then(
      (answer) => {
        if (shown && typeof answer?.os === "string" && typeof answer.arch === "string") setPlatform({ os: answer.os, arch: answer.arch });
      },
      () => undefined,
    );
    return () => {
      shown = false;
    };
  }, []);
  return platform;
}

export function DriverSetupWizard() {
  const { step, selectedEshs } = useStore(setupWizardStore);
  const platform = usePlatform();
  const box = useRef<HTMLDivElement>(null);
  const title = useRef<HTMLHeadingElement>(null);
  useDialogFocusTrap(box, setupWizard.hide);
  useEffect(() => title.current?.focus(), [step]);
  const go = (to: WizardStep) => setupWizard.setStep(to);
  return (
    <div className="setup__backdrop">
      <div ref={box} className="dialog setup" role="dialog" aria-modal="true" aria-label="Sürücü Kurulum Sihirbazı">
        <button type="button" className="setup__close" aria-label="Kapat" onClick={setupWizard.hide}>
          ✕
        </button>
        <ol className="setup__stepper" aria-label="Sihirbaz adımları">
          {([1, 2, 3] as const).map((n) => (
            <li key={n} className={`setup__step${n === step ? " setup__step--active" : ""}`} aria-current={n === step ? "step" : undefined}>
              {n}. {kStepTitles[n]}
            </li>
          ))}
        </ol>
        <h2 ref={title} className="setup__title" tabIndex={-1}>
          {kStepTitles[step]}
        </h2>
        <div className="setup__body">
          {step === 1 && <ProviderStep selected={selectedEshs} />}
          {step === 2 && selectedEshs && <InstallStep selected={selectedEshs} platform={platform} />}
          {step === 3 && <RescanPanel />}
        </div>
        <div className="setup__nav">
          <button type="button" className="setup__btn setup__btn--ghost" disabled={step === 1} onClick={() => go(previousStep(step, selectedEshs))}>
            Geri
          </button>
          {step < 3 ? (
            <button
              type="button"
              className="setup__btn setup__btn--primary"
              disabled={!setupWizard.canAdvance()}
              onClick={() => go(nextStep(step, selectedEshs))}
            >
              İleri
            </button>
          ) : (
            <button type="button" className="setup__btn setup__btn--primary" onClick={setupWizard.hide}>
              Bitti
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

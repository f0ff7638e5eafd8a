// The driver set-up wizard's fixed data and the moves between its steps. The
// provider "other" knows no card software, so it skips the install step.
import { kWebSite } from "../settings";

export type WizardStep = 1 | 2 | 3;

export interface CertificateProvider {
  id: string;
  name: string;
  software: string | null;
}

export const kCertificateProviders: readonly CertificateProvider[] = [
  { id: "kamusm", name: "KamuSM", software: "AKİS" },
  { id: "eimzatr", name: "EİMZATR", software: "AKİS" },
  { id: "etugra", name: "E-Tuğra", software: "SafeNet Authentication Client (IDPrime)" },
  { id: "turktrust", name: "TürkTrust", software: "Arnica" },
  { id: "eguven", name: "E-Güven", software: "E-Güven kart yazılımı" },
  { id: "ayyildiz", name: "Ayyıldız İmza", software: "AKİS" },
  { id: "arksigner", name: "Arkimza (ArkSigner)", software: "ArkSigner kart yazılımı" },
  { id: "other", name: "Diğer / Bilmiyorum", software: null },
];

export const kStepTitles: Record<WizardStep, string> = {
  1: "ESHS'nizi seçin",
  2: "Resmî sürücüyü kurun",
  3: "Yeniden tara ve doğrula",
};

export function driverPageUrl(id: string): string | null {
  return id === "other" ? null : `${kWebSite}/yardim/surucu/${id}`;
}

export function nextStep(step: WizardStep, selected: string | null): WizardStep {
  if (step === 1) return selected === "other" ? 3 : 2;
  return 3;
}

export function previousStep(step: WizardStep, selected: string | null): WizardStep {
  if (step === 3 && selected === "other") return 1;
  return step === 1 ? 1 : ((step - 1) as WizardStep);
}

export interface HostPlatform {
  os: string;
  arch: string;
}

// What the wizard assumes until the shell has answered.
export const kAssumedPlatform: HostPlatform = { os: "windows", arch: "x86_64" };

const kInstaller: Record<string, string> = {
  windows: "kurulum dosyasını (.exe/.msi)",
  macos: "kurulum paketini (.pkg)",
  linux: "kurulum paketini (.deb/.rpm ya da kurulum betiğini)",
};
const kPlugIn: Record<string, string> = {
  windows: "kart okuyucunuzu bilgisayara takıp e-imza kartınızı/USB tokeninizi okuyucuya yerleştirin",
  macos: "USB tokeninizi ya da kart okuyucunuzu bilgisayara takın",
  linux: "USB tokeninizi ya da kart okuyucunuzu bilgisayara takın",
};

export function platformWarning({ os, arch }: HostPlatform): string | null {
  if (os === "windows" && arch === "x86_64") {
    return "Bu bilgisayar 64-bit: kart yazılımının 64-bit paketini seçin, 32-bit sürücü bu bilgisayarda çalışmaz.";
  }
  if (os === "macos" && arch === "aarch64") {
    return "Apple Silicon (M-serisi) bir Mac kullanıyorsunuz: ESHS'nizin Apple Silicon uyumlu sürücüsünü seçin, gerekirse Rosetta kurulumu istenebilir.";
  }
  return null;
}

export function driverInstallSteps(software: string, { os }: HostPlatform): string[] {
  const installer = kInstaller[os] ?? kInstaller.windows;
  const plugIn = kPlugIn[os] ?? kPlugIn.windows;
  return [
    `Aşağıdaki "Resmî Sürücü Sayfasını Aç" düğmesiyle ${software} kart yazılımının indirme sayfasını açın.`,
    `İndirilen ${installer} çalıştırıp kurulumu tamamlayın.`,
    `Kurulum bitince ${plugIn}.`,
    `Bu pencereye dönüp "Yeniden Tara" düğmesine tıklayın.`,
  ];
}

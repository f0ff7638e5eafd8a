// The side panel's sections for the shown view.
import type { ReactNode } from "react";
import { AppearanceEditor } from "../appearance/AppearanceEditor";
import { FieldList } from "../signing/FieldList";
import { LevelSelector } from "../signing/LevelSelector";
import { TokenPanel } from "../signing/TokenPanel";
import { OpenDocumentSignaturesPanel } from "../verification/OpenDocumentSignaturesPanel";
import { SignaturesPanel } from "../verification/SignaturesPanel";
import { TemplateDefaultsPanel } from "../templates/TemplateDefaultsPanel";

function Section({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="side-panel__section" aria-label={title}>
      <h2 className="side-panel__title">{title}</h2>
      {children}
    </section>
  );
}

function Note({ children }: { children: ReactNode }) {
  return <p className="side-panel__note">{children}</p>;
}

export function SidePanel({ kind }: { kind: "bulk" | "verify" | "templates" | "other" }) {
  return (
    <aside className="side-panel" aria-label="Yan panel">
      {kind === "bulk" && (
        <Section title="Toplu İmzala">
          <Note>Sertifika, PIN ve İmzala kontrolleri sol taraftaki Toplu İmzala adımlarının içinde.</Note>
        </Section>
      )}
      {kind === "templates" && (
        <>
          <Section title="Şablon Varsayılanları">
            <TemplateDefaultsPanel />
          </Section>
          <Section title="Şablon Editörü">
            <Note>Alan, rol ve görünüm ayarları soldaki şablon panelinde.</Note>
          </Section>
        </>
      )}
      {kind === "verify" && (
        <Section title="İmza Paneli">
          <SignaturesPanel />
        </Section>
      )}
      {kind === "other" && (
        <>
          <Section title="İmza Paneli">
            <OpenDocumentSignaturesPanel />
          </Section>
          <Section title="İmza Alanları">
            <FieldList />
          </Section>
          <Section title="İmza Seviyesi">
            <LevelSelector />
          </Section>
          <Section title="PIN">
            <TokenPanel />
          </Section>
          <Section title="Görünüm">
            <AppearanceEditor />
          </Section>
        </>
      )}
    </aside>
  );
}

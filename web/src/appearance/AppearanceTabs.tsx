// The editor's two tab buttons: one in the tab order, arrows move and wrap.
import { useRef, type KeyboardEvent } from "react";

export type AppearanceTab = "text" | "layout";

const kTabs: { id: AppearanceTab; label: string }[] = [
  { id: "text", label: "Metin" },
  { id: "layout", label: "Görsel Yerleşim" },
];

export function AppearanceTabs({ active, onChange }: { active: AppearanceTab; onChange(tab: AppearanceTab): void }) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = (index + step + kTabs.length) % kTabs.length;
    onChange(kTabs[next]!.id);
    buttons.current[next]?.focus();
  };
  return (
    <div className="appearance-editor__tabs" role="tablist" aria-label="Görünüm sekmeleri">
      {kTabs.map((tab, index) => (
        <button
          key={tab.id}
          ref={(el) => {
            buttons.current[index] = el;
          }}
          type="button"
          role="tab"
          id={`tab-${tab.id}`}
          aria-controls={`panel-${tab.id}`}
          aria-selected={tab.id === active}
          tabIndex={tab.id === active ? 0 : -1}
          className="appearance-editor__tab"
          onClick={() => onChange(tab.id)}
          onKeyDown={(e) => onKeyDown(e, index)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

// The in-window menu bar with the native menu's items.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { ProfileButton } from "../account/ProfileButton";
import { dispatchMenuCommand } from "../nav/dispatchMenuCommand";
import { kMenus } from "../nav/menuItems";
import { useIsOpening } from "../viewer/openings";

export function MenuBar() {
  const [open, setOpen] = useState<number | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const dropdown = useRef<HTMLDivElement>(null);
  const opening = useIsOpening();
  // The menu that the pointer opened by moving onto its title, while the
  // pointer stays there: a click on that title keeps it open.
  const openedByHover = useRef<number | null>(null);

  useEffect(() => {
    if (open === null) return;
    const onPress = (e: PointerEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpen(null);
    };
    document.addEventListener("pointerdown", onPress, true);
    return () => document.removeEventListener("pointerdown", onPress, true);
  }, [open]);

  const enabledItems = (): HTMLButtonElement[] =>
    Array.from(dropdown.current?.querySelectorAll<HTMLButtonElement>("button:not([disabled])") ?? []);

  const onKeyDown = (e: KeyboardEvent, menu: number) => {
    const count = kMenus.length;
    if (e.key === "Escape") {
      e.preventDefault();
      setOpen(null);
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (open !== menu) return;
      const items = enabledItems();
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLButtonElement);
      const step = e.key === "ArrowDown" ? 1 : -1;
      const next = at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
      items[next]?.focus();
    } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      e.preventDefault();
      if (open === null) return;
      const next = (open + (e.key === "ArrowRight" ? 1 : count - 1)) % count;
      setOpen(next);
      bar.current?.querySelectorAll<HTMLButtonElement>(".menubar__title")[next]?.focus();
    }
  };

  const activate = (id: string) => {
    setOpen(null);
    dispatchMenuCommand(id);
  };

  return (
    <div ref={bar} className="menubar" role="menubar" aria-label="Uygulama menüsü">
      {kMenus.map((menu, i) => (
        <div key={menu.title} className="menubar__menu" onKeyDown={(e) => onKeyDown(e, i)}>
          <button
            type="button"
            className={`menubar__title${open === i ? " menubar__title--open" : ""}`}
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === i}
            onClick={() => {
              const keep = openedByHover.current === i;
              openedByHover.current = null;
              if (!keep) setOpen(open === i ? null : i);
            }}
            onPointerEnter={() => {
              if (open === null || open === i) return;
              openedByHover.current = i;
              setOpen(i);
            }}
            onPointerLeave={() => {
              if (openedByHover.current === i) openedByHover.current = null;
            }}
          >
            {menu.title}
          </button>
          {open === i && (
            <div ref={dropdown} className="menubar__dropdown" role="menu" aria-label={menu.title}>
              {menu.items.map((entry) => (
                <button
                  key={entry.id}
                  type="button"
                  role="menuitem"
                  className={`menubar__item${entry.separatorAbove ? " menubar__item--separated" : ""}`}
                  disabled={!entry.enabled || (opening && entry.id === "dosya.ac")}
                  title={entry.hint}
                  onClick={() => activate(entry.id)}
                >
                  <span>{entry.label}</span>
                  {!entry.enabled && <span className="menubar__soon">Yakında</span>}
                </button>
              ))}
            </div>
          )}
        </div>
      ))}
      <div className="menubar__spacer" />
      <ProfileButton direction="down" />
    </div>
  );
}

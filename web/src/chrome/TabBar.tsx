// The open tabs, shown when more than the home tab is open, with the tab
// menu that closes them all.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import { useStore } from "../lib/store";
import { nav, navigationStore, tabKey, tabTitle } from "../nav/navigation";

const kMenuMargin = 4;

interface MenuPlace {
  top: number;
  right: number; // the menu's right edge, from the window's left
}

function TabMenu({ place, count, onClose, button }: { place: MenuPlace; count: number; onClose(): void; button: HTMLElement | null }) {
  const menu = useRef<HTMLDivElement>(null);
  const [left, setLeft] = useState<number | null>(null);

  useEffect(() => {
    const width = menu.current?.getBoundingClientRect().width ?? 0;
    const right = Math.min(place.right, window.innerWidth - kMenuMargin);
    setLeft(Math.max(0, right - width));
  }, [place]);

  useEffect(() => {
    const onPress = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !button?.contains(target)) onClose();
    };
    const onKey = (e: globalThis.KeyboardEvent) => e.key === "Escape" && onClose();
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [onClose, button]);

  return createPortal(
    <div
      ref={menu}
      className="tab-menu"
      role="menu"
      aria-label="Sekme işlemleri"
      style={{ top: place.top, left: left ?? place.right, visibility: left === null ? "hidden" : "visible" }}
    >
      <button
        type="button"
        role="menuitem"
        className="tab-menu__item"
        onClick={() => {
          nav.closeAllTabs();
          onClose();
        }}
      >
        {`Tüm sekmeleri kapat (${count})`}
      </button>
    </div>,
    document.body,
  );
}

export function TabBar() {
  const { tabs, view } = useStore(navigationStore);
  const [menu, setMenu] = useState<MenuPlace | null>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  if (tabs.length <= 1) return null;
  const shownKey = tabKey(view);
  const closeMenu = () => setMenu(null);

  const toggleFromButton = () => {
    const rect = menuButton.current?.getBoundingClientRect();
    if (menu || !rect) setMenu(null);
    else setMenu({ top: rect.bottom + 2, right: rect.right });
  };

  const openAtPointer = (e: MouseEvent) => {
    e.preventDefault();
    setMenu({ top: e.clientY + 2, right: e.clientX });
  };

  const onTabKey = (e: KeyboardEvent, key: string) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      nav.activateTab(key);
    }
  };

  return (
    <div className="tabbar">
      <div className="tabbar__tabs" role="tablist" aria-label="Açık sekmeler">
        {tabs.map((tab) => {
          const key = tabKey(tab);
          const title = tabTitle(tab);
          const selected = key === shownKey;
          return (
            <div
              key={key}
              className={`tabbar__tab${selected ? " tabbar__tab--active" : ""}`}
              role="tab"
              aria-selected={selected}
              tabIndex={selected ? 0 : -1}
              title={title}
              onClick={() => nav.activateTab(key)}
              onKeyDown={(e) => onTabKey(e, key)}
              onContextMenu={openAtPointer}
            >
              <span className="tabbar__title">{title}</span>
              {key !== "home" && (
                <button
                  type="button"
                  className="tabbar__close"
                  aria-label={`${title} sekmesini kapat`}
                  tabIndex={-1}
                  onClick={(e) => {
                    e.stopPropagation();
                    nav.closeTab(key);
                  }}
                >
                  ×
                </button>
              )}
            </div>
          );
        })}
      </div>
      <button
        ref={menuButton}
        type="button"
        className="tabbar__menu-button"
        aria-label="Sekme işlemleri"
        title="Sekme işlemleri"
        aria-haspopup="menu"
        aria-expanded={menu !== null}
        onClick={toggleFromButton}
      >
        ⋮
      </button>
      {menu && <TabMenu place={menu} count={tabs.length - 1} onClose={closeMenu} button={menuButton.current} />}
    </div>
  );
}

// The account button at the right end of the menu bar (menu opening down)
// and of the status bar (opening up).
import { useState } from "react";
import { useStore } from "../lib/store";
import { dispatchMenuCommand } from "../nav/dispatchMenuCommand";
import { nav } from "../nav/navigation";
import { logOut, sessionStore } from "../session/session";

export function ProfileButton({ direction = "up" }: { direction?: "up" | "down" }) {
  const session = useStore(sessionStore);
  const [open, setOpen] = useState(false);
  if (!session.logged_in) {
    return (
      <div className="profile">
        <button type="button" className="profile-btn" onClick={() => nav.openDialog("login")}>
          <span aria-hidden="true">▸</span> Giriş Yap
        </button>
      </div>
    );
  }
  const item = (label: string, run: () => void) => (
    <button
      type="button"
      role="menuitem"
      className="profile-menu__item"
      onClick={() => {
        setOpen(false);
        run();
      }}
    >
      {label}
    </button>
  );
  return (
    <div className="profile">
      <button
        type="button"
        className="profile-btn"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span aria-hidden="true">●</span> {session.display_name || session.email}
      </button>
      {open && (
        <div className={`profile-menu${direction === "down" ? " profile-menu--down" : ""}`} role="menu" aria-label="Hesap">
          {item("Ayarlar", () => dispatchMenuCommand("ayarlar.genel"))}
          {item("Profil", nav.openProfile)}
          {item("Organizasyon", nav.openOrganisation)}
          {item("Çıkış", () => void logOut())}
        </div>
      )}
    </div>
  );
}

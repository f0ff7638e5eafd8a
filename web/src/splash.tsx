// The splash window's page; it calls no command.
import "./styles/base.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import wordmarkUrl from "./assets/kalvex-wordmark.svg";

const root = document.getElementById("splash-root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <div className="splash" role="status" aria-label="Yükleniyor">
        <img className="splash__wordmark" src={wordmarkUrl} alt="Kalvex" />
        <div className="splash__spinner" aria-hidden="true" />
        <p className="splash__hint">Başlatılıyor…</p>
        <p className="splash__footer">Kalvex Bilişim</p>
      </div>
    </StrictMode>,
  );
}

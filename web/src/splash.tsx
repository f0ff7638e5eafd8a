// The splash window's page; it calls no command. It renders at once, while
// the script runs: the page's load then waits for the wordmark, and the
// view's first paint, which comes with the load, already shows everything.
import "./styles/base.css";
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import wordmarkUrl from "./assets/kalvex-wordmark.svg";

const element = document.getElementById("splash-root");
if (element) {
  const root = createRoot(element);
  flushSync(() =>
    root.render(
      <StrictMode>
        <div className="splash" role="status" aria-label="Yükleniyor">
          <img className="splash__wordmark" src={wordmarkUrl} alt="Kalvex" />
          <div className="splash__spinner" aria-hidden="true" />
          <p className="splash__hint">Başlatılıyor…</p>
          <p className="splash__footer">Kalvex Bilişim</p>
        </div>
      </StrictMode>,
    ),
  );
}

// The page field of the toolbar: commits on Enter or when left, and always
// shows the current page again afterwards.
import { useEffect, useState } from "react";
import { workspaces } from "../viewer/workspaceStore";

export function PageNumberInput({ current, count }: { current: number; count: number }) {
  const [text, setText] = useState(String(current + 1));
  useEffect(() => setText(String(current + 1)), [current]);

  const commit = () => {
    const digits = /^\d+/.exec(text.trim());
    if (digits) workspaces.setCurrentPage(Number.parseInt(digits[0], 10) - 1);
    setText(String(current + 1));
  };

  return (
    <span className="page-number">
      <input
        className="page-number__input"
        size={3}
        inputMode="numeric"
        aria-label="Sayfa numarası"
        title="Sayfa numarası girin ve Enter'a basın"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && commit()}
        onBlur={commit}
      />
      <span className="page-number__count">{` / ${count}`}</span>
    </span>
  );
}

// A render failure below switches the page for good to a full-window alert.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { forceShow, ignoreFailure } from "../ipc/commands";

export class ErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[ErrorBoundary]", error, info.componentStack);
    ignoreFailure(forceShow());
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="error-fallback" role="alert">
        <h1>Bir şeyler ters gitti</h1>
        <p>
          Uygulamada beklenmeyen bir hata oluştu. Pencereyi kapatıp yeniden açmayı deneyin. Belgeleriniz bu makinede
          güvende kalır.
        </p>
      </div>
    );
  }
}

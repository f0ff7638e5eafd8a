// The pane of a screen that is not built yet: it names the screen.
export function PendingView({ title }: { title: string }) {
  return (
    <div className="pending-view">
      <h1 className="pending-view__title">{title}</h1>
    </div>
  );
}

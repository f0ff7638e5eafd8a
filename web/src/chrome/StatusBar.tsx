// The status bar. The signed output path joins it with signing from the page.
export function StatusBar() {
  return (
    <div className="statusbar" role="status" aria-label="Durum çubuğu">
      <span className="statusbar__text">Hazır</span>
      <span className="statusbar__spacer" />
    </div>
  );
}

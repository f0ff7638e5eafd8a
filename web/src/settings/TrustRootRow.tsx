// One trusted root: its name, its expiry and its short fingerprint, and for
// a root the user added, its remove button.
import { fingerprintDisplay, fingerprintShort, type TrustRoot } from "./trustRoots";

export function TrustRootRow({ root, onRemove }: { root: TrustRoot; onRemove?: (fileName: string) => void }) {
  const fileName = root.file_name;
  return (
    <li className="trust-root">
      <div className="trust-root__text">
        <strong className="trust-root__name" title={root.subject_cn}>
          {root.subject_cn}
        </strong>
        <small className="trust-root__meta">
          {root.not_after !== null && `Geçerlilik: ${root.not_after} · `}
          <code title={fingerprintDisplay(root.sha256)}>{fingerprintShort(root.sha256)}</code>
        </small>
      </div>
      {onRemove && fileName !== null && (
        <button type="button" className="button button--small" aria-label={`${root.subject_cn} kökünü kaldır`} onClick={() => onRemove(fileName)}>
          Kaldır
        </button>
      )}
    </li>
  );
}

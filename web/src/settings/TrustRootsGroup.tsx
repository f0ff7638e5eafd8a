// The trusted root certificates: the built-in and the user's roots, a preview
// of a certificate from a file or an https address before it is trusted, and
// the user's roots' removal. The native commands do all certificate work.
import { useState } from "react";
import { fingerprintDisplay, type TrustRootPreview } from "./trustRoots";
import { TrustRootRow } from "./TrustRootRow";
import { useTrustRoots } from "./useTrustRoots";

const kAddWarning =
  "Kök eklemek doğrulama sonuçlarını değiştirir. Yalnızca güvendiğiniz bir kaynaktan aldığınız ve parmak izini doğruladığınız sertifikaları ekleyin.";

function PreviewGroup({ preview, busy, onAdd, onDrop }: { preview: TrustRootPreview; busy: boolean; onAdd(): void; onDrop(): void }) {
  const facts = [
    preview.issuer_cn !== null ? `Veren: ${preview.issuer_cn}` : null,
    preview.not_after !== null ? `Geçerlilik: ${preview.not_after}` : null,
  ].filter((f) => f !== null);
  return (
    <div className="trust-preview" role="group" aria-label="Sertifika önizleme">
      <strong className="trust-preview__name">{preview.subject_cn}</strong>
      {facts.length > 0 && <p className="trust-preview__facts">{facts.join(" · ")}</p>}
      <code className="trust-preview__fingerprint">{fingerprintDisplay(preview.sha256)}</code>
      {preview.already_trusted ? (
        <p role="status">Bu sertifika zaten güvenilenler arasında.</p>
      ) : (
        <p className="trust-preview__warning">{kAddWarning}</p>
      )}
      <div className="trust-preview__actions">
        <button type="button" className="button button--primary" disabled={busy || preview.already_trusted} onClick={onAdd}>
          Güvenilenlere Ekle
        </button>
        <button type="button" className="button" disabled={busy} onClick={onDrop}>
          Vazgeç
        </button>
      </div>
    </div>
  );
}

export function TrustRootsGroup() {
  const roots = useTrustRoots();
  const [showEmbedded, setShowEmbedded] = useState(false);
  const { list, busy } = roots;
  const embeddedCount = list === null ? "…" : String(list.embedded.length);
  return (
    <fieldset className="settings-group trust-roots">
      <legend>Güvenilen Kök Sertifikalar</legend>
      <p className="settings-group__hint">
        Belge doğrulama, imza zincirini buradaki köklere göre değerlendirir. Uygulama <strong>{embeddedCount} gömülü kök</strong> ile
        gelir (TR ESHS + AB + AATL) ve her güncellemeyle yenilenir. Kuruluşunuza özel bir kök ekleyebilirsiniz.
      </p>
      {list !== null && list.extra.length > 0 ? (
        <ul className="trust-roots__list" aria-label="Eklenen kök sertifikalar">
          {list.extra.map((root) => (
            <TrustRootRow key={`${root.sha256}:${root.file_name ?? ""}`} root={root} onRemove={(name) => void roots.remove(name)} />
          ))}
        </ul>
      ) : (
        <p className="settings-group__note">Henüz kullanıcı tarafından eklenmiş kök yok.</p>
      )}
      <div className="trust-roots__add">
        <button type="button" className="button" disabled={busy} onClick={() => void roots.previewFile()}>
          Dosyadan Ekle…
        </button>
        <input
          type="url"
          className="trust-roots__address"
          placeholder="https://… (sertifika adresi)"
          aria-label="Sertifika adresi"
          value={roots.address}
          disabled={busy}
          onChange={(e) => roots.setAddress(e.target.value)}
        />
        <button type="button" className="button" disabled={busy || roots.address.trim() === ""} onClick={() => void roots.previewUrl()}>
          URL&apos;den Getir
        </button>
      </div>
      {roots.preview !== null && (
        <PreviewGroup preview={roots.preview} busy={busy} onAdd={() => void roots.add()} onDrop={roots.dropPreview} />
      )}
      {roots.error !== null && (
        <p className="trust-roots__error" role="alert">
          {roots.error}
        </p>
      )}
      {roots.success !== null && (
        <p className="trust-roots__success" role="status">
          {roots.success}
        </p>
      )}
      <button type="button" className="link-button" aria-expanded={showEmbedded} onClick={() => setShowEmbedded((s) => !s)}>
        {showEmbedded ? "Gömülü kökleri gizle" : `Gömülü kökleri göster (${embeddedCount})`}
      </button>
      {showEmbedded && list !== null && (
        <ul className="trust-roots__list trust-roots__list--embedded" aria-label="Gömülü kök sertifikalar">
          {list.embedded.map((root) => (
            <TrustRootRow key={root.sha256} root={root} />
          ))}
        </ul>
      )}
      {list?.extra_dir != null && (
        <p className="settings-group__note">
          Dosyaları elle de ekleyebilirsiniz: <code>{list.extra_dir}</code> klasörüne <code>.crt/.pem/.der</code> bırakın; uygulama
          otomatik okur.
        </p>
      )}
    </fieldset>
  );
}

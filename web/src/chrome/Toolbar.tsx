// The toolbar: the screens on every view, the document controls on home
// and document views.
import { writeClipboard } from "../lib/clipboard";
import { useStore } from "../lib/store";
import { nav, navigationStore } from "../nav/navigation";
import { openPinDialog, signingStore, useSignBlocker } from "../signing/signingStore";
import { openDocument } from "../viewer/openDocument";
import { useIsOpening } from "../viewer/openings";
import { useActiveWorkspace, workspaces } from "../viewer/workspaceStore";
import { PageNumberInput } from "./PageNumberInput";
import { ToolbarButton } from "./ToolbarButton";

const kNoOutputHint = "İmzalı çıktı imzalama sırasında kaydedilir. Önce belgeyi imzalayın.";

function Separator() {
  return <span className="toolbar__separator" aria-hidden="true" />;
}

function openFromToolbar() {
  nav.goHome();
  void openDocument();
}

function DocumentGroup() {
  const ws = useActiveWorkspace();
  const { lastOutputPath } = useStore(signingStore);
  const blocker = useSignBlocker();
  const count = ws.pdf?.pages.length ?? 0;
  const noPages = count === 0;
  const single = ws.viewMode === "single";
  const modeLabel = single ? "Çoklu sayfa görünümüne geç" : "Tek sayfa görünümüne geç";
  return (
    <>
      <Separator />
      <ToolbarButton
        label="Kaydet"
        icon="save"
        hint={lastOutputPath === null ? kNoOutputHint : `İmzalı çıktı kaydedildi (tıklayın: yolu kopyalar): ${lastOutputPath}`}
        disabled={lastOutputPath === null}
        onClick={() => {
          if (lastOutputPath !== null) void writeClipboard(lastOutputPath);
        }}
      />
      <Separator />
      <ToolbarButton
        label="Önceki"
        ariaLabel="Önceki sayfa"
        hint="Önceki sayfa"
        icon="previous"
        disabled={noPages || ws.currentPage === 0}
        onClick={() => workspaces.setCurrentPage(ws.currentPage - 1)}
      />
      {noPages ? (
        <span className="page-number page-number--inert">0 / 0</span>
      ) : (
        <PageNumberInput current={ws.currentPage} count={count} />
      )}
      <ToolbarButton
        label="Sonraki"
        ariaLabel="Sonraki sayfa"
        hint="Sonraki sayfa"
        icon="next"
        disabled={noPages || ws.currentPage >= count - 1}
        onClick={() => workspaces.setCurrentPage(ws.currentPage + 1)}
      />
      <Separator />
      <ToolbarButton
        label="Görünüm"
        ariaLabel={modeLabel}
        hint={modeLabel}
        icon={single ? "continuous" : "single"}
        disabled={noPages}
        onClick={() => workspaces.setViewMode(single ? "continuous" : "single")}
      />
      <Separator />
      <ToolbarButton
        label="Uzaklaştır"
        icon="zoomOut"
        disabled={noPages}
        onClick={() => workspaces.setZoom(ws.zoom / 1.1)}
      />
      <span className="toolbar__zoom" aria-hidden={noPages || undefined}>
        <span className="toolbar__zoom-value">{`%${Math.round(ws.zoom * 100)}`}</span>
        <span className="toolbar__zoom-label">Yakınlaştırma</span>
      </span>
      <ToolbarButton label="Yakınlaştır" icon="zoomIn" disabled={noPages} onClick={() => workspaces.setZoom(ws.zoom * 1.1)} />
      <ToolbarButton
        label="En'e sığdır"
        ariaLabel="Genişliğe sığdır"
        hint="Sayfayı pencere genişliğine sığdır"
        icon="fitWidth"
        disabled={noPages}
        onClick={() => workspaces.setFitMode("width")}
      />
      <ToolbarButton
        label="Boya sığdır"
        ariaLabel="Yüksekliğe sığdır"
        hint="Sayfayı pencere yüksekliğine sığdır"
        icon="fitHeight"
        disabled={noPages}
        onClick={() => workspaces.setFitMode("height")}
      />
      <Separator />
      <ToolbarButton
        label="İmzala"
        icon="sign"
        hint={blocker ?? "Seçili alana imzanız atılacak"}
        disabled={blocker !== null}
        onClick={openPinDialog}
      />
    </>
  );
}

export function Toolbar() {
  const { view } = useStore(navigationStore);
  const onDocument = view.kind === "home" || view.kind === "document";
  const opening = useIsOpening();
  return (
    <div className="toolbar" role="toolbar" aria-label="Araç çubuğu">
      <div className="toolbar__group" role="group" aria-label="Ana işlevler">
        <ToolbarButton label="Aç" hint="PDF belgesi aç (imza ekranında açılır)" icon="open" disabled={opening} onClick={openFromToolbar} />
        <ToolbarButton
          label="İmza"
          ariaLabel="İmza ekranı"
          hint="İmza ekranı — belgeyi görüntüle ve imzala"
          icon="sign"
          pressed={view.kind === "home"}
          onClick={nav.goHome}
        />
        <ToolbarButton
          label="Doğrula"
          ariaLabel="Belge doğrula"
          hint="Belge doğrula (imza ve zaman damgası kontrolü)"
          icon="verify"
          pressed={view.kind === "verify"}
          onClick={nav.openVerify}
        />
        <ToolbarButton
          label="Şablonlar"
          hint="Şablon editörü (imza alanı + rol şablonları)"
          icon="templates"
          pressed={view.kind === "templates" || view.kind === "persons"}
          onClick={nav.openTemplates}
        />
        <ToolbarButton
          label="Toplu"
          ariaLabel="Toplu imza"
          hint="Toplu imzalama sihirbazı"
          icon="bulk"
          pressed={view.kind === "bulk"}
          onClick={nav.openBulk}
        />
      </div>
      {onDocument && <DocumentGroup />}
    </div>
  );
}

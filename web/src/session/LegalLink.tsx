// A text-styled button that opens one of the service's legal pages in the
// system browser.
import { ignoreFailure, openExternal } from "../ipc/commands";
import { kWebSite } from "../settings";

export const kLegalPages = {
  terms: `${kWebSite}/kullanim-kosullari`,
  privacy: `${kWebSite}/gizlilik-politikasi`,
  cookies: `${kWebSite}/cerez-politikasi`,
};

export function LegalLink({ url, children }: { url: string; children: string }) {
  return (
    <button
      type="button"
      className="auth__legal-link link-button"
      title={`${url} (tarayıcıda açılır)`}
      onClick={() => ignoreFailure(openExternal(url))}
    >
      {children}
    </button>
  );
}

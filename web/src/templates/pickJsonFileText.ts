// Reads a bundle file the user chooses. A file above the bundle limit is not
// read: the import would refuse it, and reading it whole would exhaust the
// web process first.
export const kBundleLimitBytes = 64 * 1024 * 1024;
export const kBundleTooLargeText = "Dosya Kalvex paket biçiminde değil: paket 64 MiB sınırını aşıyor";

export class BundleTooLarge extends Error {
  constructor() {
    super(kBundleTooLargeText);
  }
}

export function pickJsonFileText(): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".json,application/json";
    input.hidden = true;
    input.setAttribute("aria-label", "Paket dosyası");
    const done = () => input.remove();
    input.addEventListener("cancel", () => {
      done();
      resolve(null);
    });
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      done();
      if (!file) return resolve(null);
      if (file.size > kBundleLimitBytes) return reject(new BundleTooLarge());
      file.text().then(resolve, () => resolve(null));
    });
    document.body.append(input);
    input.click();
  });
}

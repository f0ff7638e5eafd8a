// The text of a chosen bundle file. A file above the bundle limit is not
// read: the import would refuse it, and reading it whole would exhaust the
// web process first.
export const kBundleLimitBytes = 64 * 1024 * 1024;
export const kBundleTooLargeText = "Dosya Kalvex paket biçiminde değil: paket 64 MiB sınırını aşıyor";

// Nothing when the file cannot be read.
export async function readBundleFile(file: File): Promise<string | null> {
  if (file.size > kBundleLimitBytes) throw new Error(kBundleTooLargeText);
  try {
    return await file.text();
  } catch {
    return null;
  }
}

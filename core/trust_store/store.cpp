/*
 * Reads the extra root certificates from a directory, afresh on every call. Both loaders share one
 * path: list the files by extension, read each up to the size limit, then turn the bytes into a
 * single valid DER certificate. They differ in what they return and in how they treat a file that
 * drops out.
 */
#include "core/trust_store/store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/verify/roots/cert_summary.hpp"
#include "core/verify/roots/normalize.hpp"
#include "platform/log/log.hpp"

namespace kalvex::trust_store {
namespace {

constexpr log::Logger kLog{"trust_store"};
namespace fs = std::filesystem;

bool has_root_extension(const fs::path& path) {
  const std::string ext = path.extension().string();
  // The extension includes its full stop, so ".CRT" has size 4 and becomes "crt", while ".jpeg" is
  // refused by length. Only ASCII letters are lowered.
  if (ext.size() != 4) return false;
  std::string lower = ext.substr(1);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower == "crt" || lower == "pem" || lower == "der";
}

// The entries with a root extension, in ascending path order; none when the
// directory cannot be read.
std::vector<fs::path> root_files(const fs::path& dir) {
  std::vector<fs::path> paths;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return paths;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error in mid-walk ends the listing but keeps the paths gathered so far.
    if (ec) break;
    if (has_root_extension(it->path())) paths.push_back(it->path());
  }
  // A directory iterator gives no fixed order; sorting makes the result repeatable.
  std::ranges::sort(paths);
  return paths;
}

// A certificate file's DER when it holds one certificate.
std::optional<Bytes> certificate_of(ByteView bytes) {
  auto der = verify::roots::normalize_to_der(bytes);
  // Normalising alone is not enough: the DER must also pass as a certificate.
  if (!der || !verify::roots::is_valid_cert_der(*der)) return std::nullopt;
  return der;
}

}  // namespace

std::vector<Bytes> load_configured_extra_roots() {
  const auto dir = app_dirs::extra_roots_dir();
  return dir ? load_extra_roots_from(*dir) : std::vector<Bytes>{};
}

std::vector<Bytes> load_extra_roots_from(const fs::path& dir) {
  std::vector<Bytes> roots;
  for (const fs::path& path : root_files(dir)) {
    auto bytes = file::read_regular(path, kMaxRootFileSize);
    if (!bytes) {
      kLog.warn(
          fmt::format("extra-root {}: read failed: {}", path.string(), display(bytes.error())));
      continue;
    }
    auto der = certificate_of(*bytes);
    if (!der) {
      kLog.warn(
          fmt::format("extra-root {}: not a valid PEM/DER certificate, skipped", path.string()));
      continue;
    }
    roots.push_back(std::move(*der));
  }
  return roots;
}

std::vector<std::pair<std::string, Bytes>> list_extra_roots_from(const fs::path& dir) {
  std::vector<std::pair<std::string, Bytes>> entries;
  for (const fs::path& path : root_files(dir)) {
    const std::string name = path.filename().string();
    // Checked before the read, so a file that cannot be listed is not opened.
    if (!utf8::is_valid(name)) continue;
    auto bytes = file::read_regular(path, kMaxRootFileSize);
    if (!bytes) continue;
    if (auto der = certificate_of(*bytes)) entries.emplace_back(name, std::move(*der));
  }
  return entries;
}

}  // namespace kalvex::trust_store

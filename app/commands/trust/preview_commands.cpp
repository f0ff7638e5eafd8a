/*
 * Obtains a root's raw bytes from a chosen file or an https download and hands them to
 * preview_from_raw, so both sources are previewed by the same rules.
 */
#include "app/commands/trust/preview_commands.hpp"

#include <cstdlib>

#include "app/commands/trust/root_download.hpp"
#include "base/file.hpp"
#include "base/text.hpp"
#include "core/trust_store/store.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::commands::trust {

std::expected<Json, std::string> preview_root_file(const std::filesystem::path& path) {
  const auto bytes = file::read_regular(path, trust_store::kMaxRootFileSize);
  if (!bytes) return std::unexpected("Dosya okunamadı. Lütfen tekrar deneyin.");
  return preview_from_raw(*bytes);
}

std::expected<Json, std::string> trust_root_preview_url(
    std::string_view url, const std::optional<std::filesystem::path>& ca_file) {
  const std::string address(text::trim(url, text::kAsciiSpace));
  if (!address.starts_with("https://")) {
    return std::unexpected("Yalnızca https:// adresleri desteklenir.");
  }
  // The lambda owns copies of its inputs. The result has two layers: the outer error means the
  // task itself ended abnormally, the inner one carries the download's own text.
  auto body = runtime::run_blocking([address, ca_file] { return download_root(address, ca_file); });
  if (!body) return std::unexpected("İndirme görevi beklenmedik şekilde sonlandı.");
  if (!*body) return std::unexpected(std::move(body->error()));
  return preview_from_raw(**body);
}

std::optional<std::filesystem::path> root_url_ca_file() {
#ifdef KALVEX_TEST_HOOKS
  // A variable set to an empty string counts as unset.
  if (const char* file = std::getenv("KALVEX_ROOT_URL_CA_FILE");
      file != nullptr && file[0] != '\0') {
    return std::filesystem::path(file);
  }
#endif
  return std::nullopt;
}

}  // namespace kalvex::commands::trust

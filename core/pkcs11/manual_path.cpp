/*
 * Decides from the text of a path whether a hand-picked module may be used, giving the first
 * reason that refuses it. The shape of the path is checked first, then its pieces, then its
 * prefix.
 */
#include "core/pkcs11/manual_path.hpp"

#include <array>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace kalvex::pkcs11::manual_path {
namespace {

// Directories where only the system or an administrator installs libraries.
#ifdef __APPLE__
constexpr std::array<std::string_view, 3> kSystemPrefixes{"/usr/local/lib/", "/usr/lib/",
                                                          "/library/"};
#else
// The closing slash makes a prefix end at a whole directory name: "/optional/x.so" does not match
// "/opt/".
constexpr std::array<std::string_view, 5> kSystemPrefixes{"/usr/lib/", "/usr/lib64/",
                                                          "/usr/local/lib/", "/lib/", "/opt/"};
#endif

// Compares whole pieces between slashes, ignoring ASCII case: "/opt/TMP/x.so" has one,
// "/opt/tmpfiles/x.so" has none.
bool has_tmp_piece(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('/', start);
    if (text::ascii_lower(text.substr(start, end - start)) == "tmp") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::expected<void, ManualPathReject> validate_manual_module_path(
    const std::filesystem::path& path) {
  const std::string text = utf8::lossy(path.native());
  // Must come before the next test, which would report such a path as NotAbsolute.
  if (text.starts_with("\\\\")) return std::unexpected(ManualPathReject::NetworkShare);
  if (text.empty() || text.front() != '/') return std::unexpected(ManualPathReject::NotAbsolute);
  if (has_tmp_piece(text)) return std::unexpected(ManualPathReject::TempDirectory);
  const std::string lower = text::ascii_lower(text);
  for (std::string_view prefix : kSystemPrefixes) {
    if (lower.starts_with(prefix)) return {};
  }
  return std::unexpected(ManualPathReject::OutsideSystemDirs);
}

}  // namespace kalvex::pkcs11::manual_path

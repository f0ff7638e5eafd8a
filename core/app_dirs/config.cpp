/*
 * Turns the settings file into a Config and back, and hashes files. Reading checks the known keys
 * and carries the unknown ones along; writing lays the text out by hand from the Config alone.
 * Before a write the same reader is run over the existing file, so whatever the parser refuses is
 * also what gets renamed aside. No state is kept between calls.
 */
#include "core/app_dirs/config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_dirs/paths.hpp"
#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "base/time.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::app_dirs {
namespace {

constexpr std::string_view kModulePath = "pkcs11_module_path";
constexpr std::string_view kModuleSha256 = "pkcs11_module_sha256";
constexpr std::string_view kTelemetryConsent = "telemetry_consent";

IoError invalid(const json::Error& e) { return IoError::invalid_data(json::display(e)); }

IoResult<Config> parse_config(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(invalid(parsed.error()));
  // A repeated known key at depth 1 is refused, so that one of its values never wins silently.
  // Other repeats, such as one inside a nested object, pass.
  for (const json::DuplicateKey& d : parsed->duplicates) {
    const bool known = d.key == kModulePath || d.key == kModuleSha256 || d.key == kTelemetryConsent;
    if (d.depth == 1 && known) {
      return std::unexpected(invalid(json::Error{json::ErrorKind::DuplicateKey, d.key, {}}));
    }
  }
  const json::Value& root = parsed->value;
  if (!root.is_object())
    return std::unexpected(invalid(json::Error{json::ErrorKind::NotObject, {}, {}}));

  Config config;
  auto path = json::get_optional_string(root, kModulePath);
  auto sha = json::get_optional_string(root, kModuleSha256);
  auto consent = json::get_optional_bool(root, kTelemetryConsent);
  if (!path) return std::unexpected(invalid(path.error()));
  if (!sha) return std::unexpected(invalid(sha.error()));
  if (!consent) return std::unexpected(invalid(consent.error()));
  config.pkcs11_module_path = *path;
  config.pkcs11_module_sha256 = *sha;
  config.telemetry_consent = *consent;
  // Without this copy the next write would drop these keys, as it writes nothing but the Config.
  for (const auto& [key, value] : root.items()) {
    if (key != kModulePath && key != kModuleSha256 && key != kTelemetryConsent) {
      config.other_keys.emplace(key, value);
    }
  }
  return config;
}

// A value in the file's indented style, nested lines one level deeper than
// the top-level entry that holds it.
std::string indented(const json::Value& value) {
  // Texts set by callers (a module path) may hold invalid UTF-8; the writer
  // replaces it instead of throwing.
  std::string text = value.dump(2, ' ', false, json::Value::error_handler_t::replace);
  // dump escapes line breaks inside strings, so each '\n' here is layout. For {"a":1} the inner
  // line moves from two spaces to four and the closing brace from none to two.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out.push_back(c);
    if (c == '\n') out += "  ";
  }
  return out;
}

void move_aside_if_unreadable(const std::filesystem::path& path) {
  // Only a damaged file is worth keeping; anything else in its place makes
  // the write fail.
  struct stat st {};
  // A missing file, as on a first write, also stops here.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (read_config(path)) return;
  std::string stamp = time::rfc3339_utc(time::system_now());
  // 12:30:05 becomes 12-30-05, which keeps colons out of the file name.
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  std::filesystem::path aside = path;
  aside += ".corrupt-" + stamp;
  std::error_code ignored;
  std::filesystem::rename(path, aside, ignored);
}

}  // namespace

IoResult<Config> read_config(const std::filesystem::path& path) {
  auto bytes = file::read_all(path);
  if (!bytes) return std::unexpected(bytes.error());
  return parse_config(as_text(*bytes));
}

std::string config_text(const Config& config) {
  std::vector<std::pair<std::string_view, json::Value>> entries;
  if (config.pkcs11_module_path) entries.emplace_back(kModulePath, *config.pkcs11_module_path);
  if (config.pkcs11_module_sha256)
    entries.emplace_back(kModuleSha256, *config.pkcs11_module_sha256);
  if (config.telemetry_consent) entries.emplace_back(kTelemetryConsent, *config.telemetry_consent);
  // A known name must not get into other_keys: it could be written twice, and parse_config would
  // then refuse the file. The views point into the map's own keys, so the loop has to bind by
  // reference.
  for (const auto& [key, value] : config.other_keys) entries.emplace_back(key, value);
  if (entries.empty()) return "{}";

  std::string text = "{\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ",\n";
    text += "  " +
            json::Value(std::string(entries[i].first))
                .dump(-1, ' ', false, json::Value::error_handler_t::replace) +
            ": " + indented(entries[i].second);
  }
  text += "\n}";
  return text;
}

IoResult<void> write_config(const std::filesystem::path& path, const Config& config) {
  if (auto made = file::create_dirs(path.parent_path(), kDataDirMode); !made) return made;
  // Has to come before the atomic write, which replaces the file and with it the damaged content.
  move_aside_if_unreadable(path);
  return store::atomic_write(path, as_bytes(config_text(config)));
}

// Feeds the hasher at most 8192 bytes at a time, so memory use does not grow with the file. An
// empty file gives the digest of no bytes.
IoResult<std::string> sha256_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
  std::uint8_t chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal came before any byte was read, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(IoError::from_errno(error));
    }
    if (n == 0) break;
    hasher.update(ByteView(chunk, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return hex::encode(hasher.finish());
}

}  // namespace kalvex::app_dirs

/*
 * Works out which PKCS#11 module files to try and in what order. An approved module from the
 * configuration is checked against the path rules and its recorded hash, then placed ahead of the
 * table rows whose files exist. Problems with the configuration or a file shorten the list and are
 * not reported. Using the approved module also leaves an audit entry, limited by a set of hashes
 * that lives as long as the process and is guarded by a mutex.
 */
#include "core/pkcs11/discovery.hpp"

#include <array>
#include <mutex>
#include <set>
#include <string>

#include "core/app_dirs/config.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"
#include "core/audit/data_dir_log.hpp"
#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/pkcs11/manual_path.hpp"

namespace kalvex::pkcs11::discovery {
namespace {

#ifdef __APPLE__
// Row order is the order of trial. The count is written out: a row added without raising it does
// not compile, and a count set too high leaves rows with empty paths at the end.
constexpr std::array<Candidate, 8> kCandidates{{
    {"/usr/local/lib/libakisp11.dylib", ModuleVendor::Akis},
    {"/Library/AKİS/lib/libakisp11.dylib", ModuleVendor::Akis},
    {"/Library/AKİS/akisp11.dylib", ModuleVendor::Akis},
    {"/Library/E-Tuğra/eimzap11.dylib", ModuleVendor::Etugra},
    {"/usr/local/lib/libIDPrimePKCS11.dylib", ModuleVendor::Etugra},
    {"/Library/Frameworks/eToken.framework/Versions/Current/libIDPrimePKCS11.dylib",
     ModuleVendor::Etugra},
    {"/usr/local/lib/libeTPkcs11.dylib", ModuleVendor::Etugra},
    {"/Applications/ArcSigner.app/Contents/Resources/libakisp11.dylib", ModuleVendor::Akis},
}};
#else
// The same vendors' module files as shared objects in the system library directories.
constexpr std::array<Candidate, 12> kCandidates{{
    {"/usr/lib/libakisp11.so", ModuleVendor::Akis},
    {"/usr/lib/x86_64-linux-gnu/libakisp11.so", ModuleVendor::Akis},
    {"/usr/local/lib/libakisp11.so", ModuleVendor::Akis},
    {"/usr/lib/eimzap11.so", ModuleVendor::Etugra},
    {"/usr/lib/x86_64-linux-gnu/eimzap11.so", ModuleVendor::Etugra},
    {"/usr/local/lib/eimzap11.so", ModuleVendor::Etugra},
    {"/usr/lib/libIDPrimePKCS11.so", ModuleVendor::Etugra},
    {"/usr/lib/x86_64-linux-gnu/libIDPrimePKCS11.so", ModuleVendor::Etugra},
    {"/usr/local/lib/libIDPrimePKCS11.so", ModuleVendor::Etugra},
    {"/usr/lib/libeTPkcs11.so", ModuleVendor::Etugra},
    {"/usr/lib/x86_64-linux-gnu/libeTPkcs11.so", ModuleVendor::Etugra},
    {"/usr/local/lib/libeTPkcs11.so", ModuleVendor::Etugra},
}};
#endif

// The approved module, when every check passes; the first failure drops it
// silently.
std::optional<DetectedModule> approved_module(const app_dirs::Config& config) {
  namespace mp = manual_path;
  if (!config.pkcs11_module_path) return std::nullopt;
  const std::filesystem::path stored(*config.pkcs11_module_path);
  if (!mp::validate_manual_module_path(stored)) return std::nullopt;
  std::error_code error;
  const auto canonical = std::filesystem::canonical(stored, error);
  // Resolving links can lead to a file somewhere else entirely, so the rules run again on the
  // resolved path. The digest and the returned path both use this form, so redirecting the stored
  // link later does not change which file is named.
  if (error || !mp::validate_manual_module_path(canonical)) return std::nullopt;
  // A path alone is not an approval: without a recorded hash there is nothing to compare the file
  // with, and the module is dropped.
  if (!config.pkcs11_module_sha256) return std::nullopt;
  const auto digest = app_dirs::sha256_file(canonical);
  if (!digest || *digest != *config.pkcs11_module_sha256) return std::nullopt;
  return DetectedModule{std::filesystem::path(utf8::lossy(canonical.native())),
                        ModuleVendor::Unknown};
}

}  // namespace

std::span<const Candidate> default_candidates() { return kCandidates; }

std::vector<DetectedModule> discover_with_candidates(std::span<const Candidate> candidates) {
  std::vector<DetectedModule> found;
  for (const Candidate& c : candidates) {
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(c.path), error);
    // A link whose target is gone does not count as existing. The kind of file is not looked at,
    // and nothing is loaded here.
    if (!error && std::filesystem::exists(status))
      found.push_back({std::filesystem::path(c.path), c.vendor});
  }
  return found;
}

std::vector<DetectedModule> discover_modules(std::span<const Candidate> candidates,
                                             const std::optional<std::filesystem::path>& config) {
  std::vector<DetectedModule> modules;
  const auto existing = discover_with_candidates(candidates);
  app_dirs::Config settings;
  // No configuration path and a configuration that cannot be read both end in default settings, so
  // the table still gets its turn.
  if (config) settings = app_dirs::read_config(*config).value_or(app_dirs::Config{});
  const auto approved = approved_module(settings);
  if (approved) modules.push_back(*approved);
  // Duplicates stay: an approved module that is also in the table appears twice, first as Unknown,
  // then with its vendor.
  modules.insert(modules.end(), existing.begin(), existing.end());
  // The hash can be dereferenced because approved_module returns a module only when one is
  // recorded.
  if (approved) audit_config_override_autoloaded(*settings.pkcs11_module_sha256);
  return modules;
}

std::vector<DetectedModule> discover_modules() {
  return discover_modules(kCandidates, app_dirs::config_path());
}

void audit_config_override_autoloaded(std::string_view sha256) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> seen;
  {
    // The inner block frees the mutex before the entry is written, so other threads do not wait
    // for the file. Inserting and testing in one step lets just one of several threads with the
    // same hash go on.
    std::lock_guard lock(mutex);
    if (!seen.insert(std::string(sha256)).second) return;
  }
  audit::AuditEntry entry;
  entry.ts = audit::now_utc_rfc3339();
  entry.action = audit::AuditAction::ManualPkcs11ModuleAutoloaded;
  // This field carries the module file's hash here, not that of a certificate. Likewise `error`
  // below holds a fixed tag although the entry is a success, so readers of the log must go by the
  // action.
  entry.cert_thumbprint = std::string(sha256);
  entry.success = true;
  entry.error = "config_override_autoloaded";
  entry.role_name = "unknown";
  audit::append_to_data_dir(entry);
}

}  // namespace kalvex::pkcs11::discovery

/*
 * Turns the build's updater settings into a configuration the updater can use, or into the reason
 * why it cannot. updater_config() settles the endpoint, then the key, then the optional CA file,
 * and returns the first failure it meets. Each of the three asks hook() first, so a test build can
 * replace the built-in value from the environment.
 */
#include "app/commands/update/updater_config.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "base/base64.hpp"
#include "base/file.hpp"

namespace kalvex::commands::update {
namespace {

// A minisign public-key file is two short lines.
constexpr std::size_t kKeyFileLimit = 4096;

// Without KALVEX_TEST_HOOKS the answer is none, whatever the environment holds. With it, a
// variable set to an empty text counts as unset.
std::optional<std::string> hook(const char* variable) {
#ifdef KALVEX_TEST_HOOKS
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] != '\0') return std::string(value);
#else
  (void)variable;
#endif
  return std::nullopt;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search goes on behind the inserted value, so a value that contains the placeholder cannot
  // keep this loop running. The placeholder itself must not be empty, as it would match at every
  // position.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::expected<std::string, std::string> endpoint(const UpdaterSettingsView& settings) {
  std::string address = hook("KALVEX_UPDATE_ENDPOINT").value_or(std::string(settings.endpoint));
  // An address from the hook has to pass the same test and gets its placeholders filled as well.
  if (!address.starts_with("https://")) {
    return std::unexpected("the update endpoint is not an https address");
  }
  replace_all(address, "{{target}}", settings.target);
  replace_all(address, "{{arch}}", settings.arch);
  replace_all(address, "{{current_version}}", settings.running_version);
  return address;
}

std::expected<kalvex::update::PublicKey, std::string> public_key(std::string_view base64_text) {
  if (const auto file = hook("KALVEX_UPDATE_PUBKEY_FILE")) {
    // This file holds the key text itself, while the built-in key is that text in Base64.
    const auto bytes = file::read_regular(*file, kKeyFileLimit);
    if (!bytes) return std::unexpected(fmt::format("the public key file: {}", bytes.error().text));
    return kalvex::update::parse_public_key(as_text(*bytes));
  }
  if (base64_text.empty()) return std::unexpected("this build has no public key for updates");
  const auto text = base64::decode(base64_text);
  if (!text) return std::unexpected("the public key is not Base64");
  return kalvex::update::parse_public_key(as_text(*text));
}

}  // namespace

std::expected<UpdaterConfig, std::string> updater_config(const UpdaterSettingsView& settings) {
  auto address = endpoint(settings);
  if (!address) return std::unexpected(std::move(address.error()));
  auto key = public_key(settings.public_key_base64);
  if (!key) return std::unexpected(std::move(key.error()));
  std::optional<std::filesystem::path> ca_file;
  if (auto file = hook("KALVEX_UPDATE_CA_FILE")) ca_file = std::move(*file);
  return UpdaterConfig{.endpoint = std::move(*address),
                       .key = *key,
                       .running_version = std::string(settings.running_version),
                       .ca_file = std::move(ca_file)};
}

}  // namespace kalvex::commands::update

// The build's updater settings made usable: the endpoint's placeholders
// filled, the Base64 key decoded, and what leaves the updater unable to start.
#include "app/commands/update/updater_config.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "tests/support/env_overrides.hpp"

namespace kalvex::commands::update {
namespace {

// A minisign public-key file: the comment line and the Base64 of "Ed", the
// key id 0102030405060708 and 32 key bytes.
std::string key_file() {
  Bytes line = {'E', 'd', 1, 2, 3, 4, 5, 6, 7, 8};
  for (std::uint8_t i = 0; i < 32; ++i) line.push_back(i);
  return "untrusted comment: minisign public key 0807060504030201\n" + base64::encode(line) + "\n";
}

TEST(UpdaterConfig, FillsTheEndpointAndReadsTheBase64Key) {
  testing::EnvOverrides no_hooks;
  for (const char* hook :
       {"KALVEX_UPDATE_ENDPOINT", "KALVEX_UPDATE_PUBKEY_FILE", "KALVEX_UPDATE_CA_FILE"}) {
    no_hooks.unset(hook);
  }
  const std::string key = base64::encode(as_bytes(key_file()));
  const UpdaterSettingsView usable{
      .endpoint = "https://guncelleme.example/u/{{target}}/{{arch}}/{{current_version}}",
      .public_key_base64 = key,
      .running_version = "0.3.2",
      .target = "linux",
      .arch = "x86_64"};
  const auto config = updater_config(usable);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->endpoint, "https://guncelleme.example/u/linux/x86_64/0.3.2");
  EXPECT_EQ(config->key.id, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(config->ca_file, std::nullopt);

  const std::string not_a_key = base64::encode(as_bytes(std::string_view("not a key\n")));
  const struct {
    const char* name;
    std::string_view endpoint;
    std::string_view key;
  } unusable[] = {
      {"an http endpoint", "http://guncelleme.example/{{current_version}}", key},
      {"no endpoint", "", key},
      {"no key in the build", usable.endpoint, ""},
      {"a key that is not Base64", usable.endpoint, "not*base64"},
      {"Base64 of no key", usable.endpoint, not_a_key},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.name);
    UpdaterSettingsView settings = usable;
    settings.endpoint = c.endpoint;
    settings.public_key_base64 = c.key;
    const auto refused = updater_config(settings);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
  }
}

}  // namespace
}  // namespace kalvex::commands::update

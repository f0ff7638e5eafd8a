#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kalvex::auth {

// Where the account service is reached: the build setting, or under the test
// hooks KALVEX_API_BASE_URL (an https origin) and KALVEX_API_CA_FILE.
struct ServiceAddress {
  std::string base_url;
  std::optional<std::filesystem::path> extra_ca_file;
};

// The address in force; the error names a test hook's unusable value.
std::expected<ServiceAddress, std::string> service_address();

}  // namespace kalvex::auth

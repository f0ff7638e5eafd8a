#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/update/updater_config.hpp"
#include "core/update/manifest.hpp"

// Asking the update server whether a version newer than the running one is
// offered.
namespace kalvex::commands::update {

// The offer when it is newer than the running version; none when the server
// answers 204 or offers this version or an older one. Anything else (another
// status, a manifest that does not read, a transport failure) is the error
// text, in English.
using CheckResult = std::expected<std::optional<kalvex::update::Manifest>, std::string>;

CheckResult check_for_newer(const UpdaterConfig& config);

}  // namespace kalvex::commands::update

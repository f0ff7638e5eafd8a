#pragma once

#include <string_view>

#include "core/pkcs11/manual_path.hpp"

namespace kalvex::commands::setup {

// The Turkish sentence shown when a chosen module path is refused.
std::string_view reject_message(pkcs11::manual_path::ManualPathReject reject);

}  // namespace kalvex::commands::setup

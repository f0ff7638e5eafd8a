#pragma once

#include <string_view>

#include "core/pkcs11/error.hpp"

namespace kalvex::commands::token {

// The Turkish sentence the user reads for a token-layer error. It depends on
// the kind alone; the English payload stays in the log.
std::string_view token_error_tr(const pkcs11::PkcsError& error);

}  // namespace kalvex::commands::token

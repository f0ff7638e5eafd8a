#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/tsa_direct/direct_exchange.hpp"
#include "base/secret_buffer.hpp"
#include "platform/shell/call.hpp"

namespace kalvex::commands::tsa {

// One whole direct exchange for the fixed test text
// "kalvex-tsa-baglanti-testi", with the user name and password as typed (a
// user name blank after trimming sends none; the keychain is not used):
// {"ok","message_tr","code"}, code null on success. Blocks for at most
// 20 seconds; every outcome is in the result.
shell::Json tsa_test_connection(std::string_view url, const std::optional<std::string>& username,
                                std::optional<SecretBuffer> password,
                                const tsa_direct::DirectSettings& settings = {});

}  // namespace kalvex::commands::tsa

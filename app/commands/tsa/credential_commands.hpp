#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/auth/token_store.hpp"
#include "base/secret_buffer.hpp"

// The page stores and removes an authority's user name and password here;
// the password never travels back to it.
namespace kalvex::commands::tsa {

inline constexpr std::string_view kCredentialNotStored =
    "Kimlik bilgileri güvenli depoya kaydedilemedi.";
inline constexpr std::string_view kCredentialNotCleared = "Kimlik bilgileri silinemedi.";
inline constexpr std::string_view kCredentialHttpsOnly =
    "Kimlik bilgileri yalnızca https:// adresli zaman damgası sunucuları için saklanabilir.";

// Stores the pair, unchanged, for an https:// authority only (a password
// would otherwise later go out in clear); the keychain's own error is dropped.
std::expected<void, std::string> tsa_set_custom_credential(const auth::TokenStore& store,
                                                           std::string_view url,
                                                           std::string_view username,
                                                           const SecretBuffer& password);

// Removes the pair; a URL without one succeeds.
std::expected<void, std::string> tsa_clear_custom_credential(const auth::TokenStore& store,
                                                             std::string_view url);

}  // namespace kalvex::commands::tsa

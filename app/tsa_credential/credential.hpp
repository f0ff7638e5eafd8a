#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/auth/token_store.hpp"
#include "base/secret_buffer.hpp"

// User names and passwords of timestamp authorities, one keychain item per
// authority URL beside the account tokens. The item's secret is the compact
// JSON {"u":<user name>,"p":<password>}.
namespace kalvex::tsa_credential {

struct TsaCredential {
  std::string username;
  SecretBuffer password;

  // "Basic " and the Base64 of "<user name>:<password>", for an
  // Authorization header.
  SecretBuffer basic_auth_value() const;
};

// "tsa-cred:" and the URL trimmed of white space, nothing else changed: two
// spellings of one URL are two items.
std::string cred_account(std::string_view url);

// Creates or replaces the item for `url`; the error is the keychain's text.
std::expected<void, std::string> store_credential(const auth::TokenStore& store,
                                                  std::string_view url, std::string_view username,
                                                  const SecretBuffer& password);

// Removes the item for `url`; a missing item is no error.
std::expected<void, std::string> clear_credential(const auth::TokenStore& store,
                                                  std::string_view url);

// The credential stored for `url`: none without an item, and also when the
// item's secret is not a readable record (it is left where it is). A failed
// keychain read is the keychain's error text.
std::expected<std::optional<TsaCredential>, std::string> load_credential(
    const auth::TokenStore& store, std::string_view url);

// The same with the application's own keychain items.
std::expected<std::optional<TsaCredential>, std::string> load_credential(std::string_view url);

}  // namespace kalvex::tsa_credential

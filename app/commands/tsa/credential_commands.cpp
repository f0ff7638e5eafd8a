/*
 * Puts the page's two credential requests through to tsa_credential and replaces its failures with
 * fixed Turkish texts. Both work on the token store the caller passes in and keep no state here.
 */
#include "app/commands/tsa/credential_commands.hpp"

#include "app/tsa_config/url_rule.hpp"
#include "app/tsa_credential/credential.hpp"

namespace kalvex::commands::tsa {

std::expected<void, std::string> tsa_set_custom_credential(const auth::TokenStore& store,
                                                           std::string_view url,
                                                           std::string_view username,
                                                           const SecretBuffer& password) {
  // Comes before the store is touched, so a refused URL writes nothing.
  if (!tsa_config::is_https_url(url)) return std::unexpected(std::string(kCredentialHttpsOnly));
  if (!tsa_credential::store_credential(store, url, username, password)) {
    return std::unexpected(std::string(kCredentialNotStored));
  }
  return {};
}

std::expected<void, std::string> tsa_clear_custom_credential(const auth::TokenStore& store,
                                                             std::string_view url) {
  // No https check here: clearing is tried whatever the scheme of the URL.
  if (!tsa_credential::clear_credential(store, url)) {
    return std::unexpected(std::string(kCredentialNotCleared));
  }
  return {};
}

}  // namespace kalvex::commands::tsa

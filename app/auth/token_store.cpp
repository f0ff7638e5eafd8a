/*
 * Passes each TokenStore call on to the keychain and reduces its error to the text, so callers
 * need not know the keychain's error type.
 */
#include "app/auth/token_store.hpp"

namespace kalvex::auth {

std::expected<std::optional<SecretBuffer>, std::string> KeyringStore::load_refresh(
    std::string_view key) const {
  // Failure and absence stay apart: a keychain error becomes the outer error, while a key without
  // an item is a success holding nullopt.
  auto got = keychain_.get(key);
  if (!got) return std::unexpected(got.error().text);
  return std::move(*got);
}

std::expected<void, std::string> KeyringStore::store_refresh(std::string_view key,
                                                             const SecretBuffer& secret) const {
  if (auto set = keychain_.set(key, secret.view()); !set) return std::unexpected(set.error().text);
  return {};
}

std::expected<void, std::string> KeyringStore::delete_refresh(std::string_view key) const {
  if (auto removed = keychain_.remove(key); !removed) {
    return std::unexpected(removed.error().text);
  }
  return {};
}

}  // namespace kalvex::auth

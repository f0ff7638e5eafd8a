#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_buffer.hpp"
#include "platform/keychain/keychain.hpp"

namespace kalvex::auth {

// One secret per account name; no item is none, not an error. Errors are the
// keychain's own English descriptions.
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  virtual std::expected<std::optional<SecretBuffer>, std::string> load_refresh(
      std::string_view key) const = 0;
  virtual std::expected<void, std::string> store_refresh(std::string_view key,
                                                         const SecretBuffer& secret) const = 0;
  virtual std::expected<void, std::string> delete_refresh(std::string_view key) const = 0;
};

// TokenStore over the desktop keychain, every item under the application's
// bundle identifier as service.
class KeyringStore final : public TokenStore {
 public:
  explicit KeyringStore(keychain::Keychain keychain) : keychain_(std::move(keychain)) {}

  std::expected<std::optional<SecretBuffer>, std::string> load_refresh(
      std::string_view key) const override;
  std::expected<void, std::string> store_refresh(std::string_view key,
                                                 const SecretBuffer& secret) const override;
  std::expected<void, std::string> delete_refresh(std::string_view key) const override;

 private:
  keychain::Keychain keychain_;
};

}  // namespace kalvex::auth

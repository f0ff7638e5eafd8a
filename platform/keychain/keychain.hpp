#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_buffer.hpp"
#include "platform/keychain/error.hpp"

// Secrets in the desktop's Secret Service, one item per (service, account).
// Items carry the string attributes `service` and `account` under a schema
// named after the service, live in the default collection and hold UTF-8
// text. A missing service is an error the caller reports; there is no other
// place a secret is ever kept.
namespace kalvex::keychain {

// Room for the user to answer a desktop unlock prompt.
inline constexpr std::chrono::seconds kDefaultCallLimit{60};

class Keychain {
 public:
  // `product` names the application in each item's label ("<product>: <account>").
  Keychain(std::string service, std::string product,
           std::chrono::milliseconds call_limit = kDefaultCallLimit);

  // Blocking calls, for any thread but the GUI's. A missing item is none.
  Result<std::optional<SecretBuffer>> get(std::string_view account) const;
  // Replaces the item's secret, or creates the item.
  Result<void> set(std::string_view account, std::string_view secret) const;
  // A missing item counts as deleted.
  Result<void> remove(std::string_view account) const;

 private:
  std::string service_;
  std::string product_;
  std::chrono::milliseconds call_limit_;
};

}  // namespace kalvex::keychain

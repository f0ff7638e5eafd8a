#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kalvex::commands::org {

// The error of every organisation command: a sentence for the user and the
// service's code as it sent it (or SESSION_EXPIRED, MALFORMED of our own).
struct OrgApiError {
  std::string message_tr;
  std::optional<std::string> code;

  static OrgApiError from_status(std::uint16_t status, std::optional<std::string> code);
  static OrgApiError network();    // no client, not sent, or no reply
  static OrgApiError session();    // no access token held, or a 401
  static OrgApiError malformed();  // a success reply that cannot be read
  bool operator==(const OrgApiError&) const = default;
};

// {"message_tr", "code"}, the code null when absent.
nlohmann::ordered_json to_json(const OrgApiError& error);

}  // namespace kalvex::commands::org

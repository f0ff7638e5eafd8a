#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/auth/session_manager.hpp"
#include "app/commands/org/org_error.hpp"
#include "base/json.hpp"
#include "platform/http/client.hpp"

// The organisation endpoints' transport: the account service's origin, the
// session's access token as it is held (never refreshed), a new client per
// call and every failure as an OrgApiError.
namespace kalvex::commands::org {

// Connecting and the whole exchange, body included.
inline constexpr std::chrono::milliseconds kRequestLimit{30'000};

struct OrgRequest {
  http::Method method = http::Method::Get;
  // After /api/client/organizations, each percent-encoded as one segment.
  std::vector<std::string_view> segments;
  std::optional<std::string_view> workspace_id;  // sent as X-Workspace-Id
  std::optional<std::string> json_body;
};

// Ids from the page that cannot stay one path segment ("", ".", "..") are
// refused with the network error before anything is sent.
std::expected<http::Response, OrgApiError> send(const kalvex::auth::SessionManager& manager,
                                                const OrgRequest& request,
                                                std::chrono::milliseconds limit);

// A reply with a payload: the value of "data" of a 2xx body, else the error.
std::expected<json::Value, OrgApiError> read_envelope(const http::Response& response);
// A reply without one: any 2xx, its body unread.
std::expected<void, OrgApiError> expect_success(const http::Response& response);

// One path segment with every byte but the unreserved ones as %XX.
std::string percent_encoded(std::string_view segment);

}  // namespace kalvex::commands::org

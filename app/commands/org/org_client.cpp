/*
 * Sends one request to the organisation endpoints and reads its reply. A caller passes the result
 * of send to read_envelope when it needs a payload, or to expect_success when the status is
 * enough. Both sort out refusals through the same helper, so a given status leads to the same
 * error either way. send itself reports only session and network failures; an HTTP error status is
 * still a successful send.
 */
#include "app/commands/org/org_client.hpp"

#include <fmt/format.h>

#include "app/auth/service_address.hpp"

namespace kalvex::commands::org {
namespace {

constexpr std::string_view kOrganizationsPath = "/api/client/organizations";

bool is_success(int status) { return status >= 200 && status <= 299; }

// URL normalisation would fold these into another endpoint, which would
// then receive the bearer token.
bool stays_one_segment(std::string_view segment) {
  // Dots are unreserved, so percent_encoded would pass "." and ".." through unchanged; encoding
  // alone does not keep them from being folded.
  return !segment.empty() && segment != "." && segment != "..";
}

std::expected<http::Client, OrgApiError> http_client(
    const std::optional<std::filesystem::path>& extra_ca_file, std::chrono::milliseconds limit) {
  http::Options options;
  options.user_agent = KALVEX_USER_AGENT;
  options.connect_timeout = limit;
  // The total limit equals the connect limit, so time spent connecting is taken from the same
  // budget as the exchange.
  options.total_timeout = limit;
  options.extra_ca_file = extra_ca_file;
  auto client = http::Client::create(std::move(options));
  if (!client) return std::unexpected(OrgApiError::network());
  return std::move(*client);
}

std::string url_of(std::string_view base_url, const OrgRequest& request) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  std::string url = std::string(base_url) + std::string(kOrganizationsPath);
  // Segments "a b" and "c" append "/a%20b/c". A slash inside a segment becomes %2F and so cannot
  // start a new one.
  for (std::string_view segment : request.segments) url += "/" + percent_encoded(segment);
  return url;
}

// The error body's "error" string; anything else names no code.
std::optional<std::string> error_code(const http::Response& response) {
  if (!response.body) return std::nullopt;
  auto parsed = json::parse(as_text(*response.body));
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  // A repeated top-level "error" is ambiguous, so it yields no code. Duplicates of other keys, or
  // deeper in the body, do not matter here.
  for (const json::DuplicateKey& d : parsed->duplicates) {
    if (d.depth == 1 && d.key == "error") return std::nullopt;
  }
  const auto it = parsed->value.find("error");
  if (it == parsed->value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<OrgApiError> refusal(const http::Response& response) {
  // Tested first, so a 401 is reported as a session error whatever code its body carries.
  if (response.status == 401) return OrgApiError::session();
  if (is_success(response.status)) return std::nullopt;
  return OrgApiError::from_status(static_cast<std::uint16_t>(response.status),
                                  error_code(response));
}

}  // namespace

std::string percent_encoded(std::string_view segment) {
  std::string out;
  // Bytes are read as unsigned so that those above 0x7F format as two hex digits: "é" in UTF-8 is
  // C3 A9 and becomes "%C3%A9".
  for (const unsigned char c : segment) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::expected<http::Response, OrgApiError> send(const kalvex::auth::SessionManager& manager,
                                                const OrgRequest& request,
                                                std::chrono::milliseconds limit) {
  const auto token = manager.access_token();
  if (!token) return std::unexpected(OrgApiError::session());
  const auto address = kalvex::auth::service_address();
  if (!address) return std::unexpected(OrgApiError::network());
  auto client = http_client(address->extra_ca_file, limit);
  if (!client) return std::unexpected(client.error());
  // Runs before the request is built, so one bad segment stops the call while the token is still
  // out of any header.
  for (std::string_view segment : request.segments) {
    if (!stays_one_segment(segment)) return std::unexpected(OrgApiError::network());
  }

  http::Request out;
  out.method = request.method;
  out.url = url_of(address->base_url, request);
  // Must stay the first header pushed, because the wipe after sending finds the token through
  // headers.front().
  out.headers.push_back({"Authorization", "Bearer " + std::string(token->view())});
  if (request.workspace_id)
    out.headers.push_back({"X-Workspace-Id", std::string(*request.workspace_id)});
  if (request.json_body) {
    out.headers.push_back({"Content-Type", "application/json"});
    out.body.assign(request.json_body->begin(), request.json_body->end());
  }
  // A header value the protocol cannot carry (CR, LF, NUL) is refused by the
  // HTTP client before anything is sent.
  auto response = client->send(out);
  // Done before the reply is examined, so a failed send wipes the header value as well.
  secure_zero(out.headers.front().value.data(), out.headers.front().value.size());
  if (!response) return std::unexpected(OrgApiError::network());
  return std::move(*response);
}

std::expected<json::Value, OrgApiError> read_envelope(const http::Response& response) {
  // The status decides before the body is parsed, so an error reply is reported by its status and
  // code rather than as malformed.
  if (auto refused = refusal(response)) return std::unexpected(std::move(*refused));
  if (!response.body) return std::unexpected(OrgApiError::malformed());
  auto parsed = json::parse(as_text(*response.body));
  if (!parsed || !parsed->value.is_object()) return std::unexpected(OrgApiError::malformed());
  for (const json::DuplicateKey& d : parsed->duplicates) {
    // Two top-level "data" keys leave it open which payload is meant, so the reply is rejected
    // instead of one being picked.
    if (d.depth == 1 && d.key == "data") return std::unexpected(OrgApiError::malformed());
  }
  const auto data = parsed->value.find("data");
  // Only a missing key is malformed. A "data" that is present but null passes and is returned as a
  // JSON null, which the caller has to handle.
  if (data == parsed->value.end()) return std::unexpected(OrgApiError::malformed());
  return std::move(*data);
}

std::expected<void, OrgApiError> expect_success(const http::Response& response) {
  if (auto refused = refusal(response)) return std::unexpected(std::move(*refused));
  return {};
}

}  // namespace kalvex::commands::org

/*
 * Turns each organisation operation into one HTTP request and returns either JSON for the page or
 * an OrgApiError. Operations that yield records go through payload_of, which sends, opens the
 * envelope and runs a reader; the list operations reach it by way of list_of, which wraps a
 * one-record reader in read_list. Revoking an invite reads no record and checks only for success.
 * Each step returns at the first failure, and no state is kept between calls.
 */
#include "app/commands/org/org_commands.hpp"

namespace kalvex::commands::org {
namespace {

using Reader = std::optional<PageJson> (*)(const json::Value&);

// Sends the request and reads its payload with `read`.
template <class Read>
OrgReply payload_of(const SessionManager& manager, const OrgRequest& request,
                    std::chrono::milliseconds limit, Read read) {
  auto response = send(manager, request, limit);
  if (!response) return std::unexpected(response.error());
  auto data = read_envelope(*response);
  if (!data) return std::unexpected(data.error());
  // A reader answers only usable or not, without a reason, so whatever it refuses becomes the
  // single MALFORMED error.
  auto records = read(*data);
  if (!records) return std::unexpected(OrgApiError::malformed());
  return std::move(*records);
}

OrgReply list_of(const SessionManager& manager, const OrgRequest& request,
                 std::chrono::milliseconds limit, Reader reader) {
  return payload_of(manager, request, limit,
                    [reader](const json::Value& data) { return read_list(data, reader); });
}

}  // namespace

OrgReply org_list(const SessionManager& manager, std::chrono::milliseconds limit) {
  return list_of(manager, {http::Method::Get, {}, std::nullopt, std::nullopt}, limit, read_summary);
}

OrgReply org_members(const SessionManager& manager, const std::string& org_id,
                     std::chrono::milliseconds limit) {
  // The organisation is given twice, in the braced list and as a field of its own; org_list
  // concerns no single organisation and leaves both empty.
  return list_of(manager, {http::Method::Get, {org_id, "members"}, org_id, std::nullopt}, limit,
                 read_member);
}

OrgReply org_invites(const SessionManager& manager, const std::string& org_id,
                     std::chrono::milliseconds limit) {
  return list_of(manager, {http::Method::Get, {org_id, "invites"}, org_id, std::nullopt}, limit,
                 read_invite);
}

OrgReply org_invite_create(const SessionManager& manager, const std::string& org_id,
                           const std::string& email, bool acknowledged,
                           std::chrono::milliseconds limit) {
  // The object keeps insertion order, so the body reads
  // {"acknowledged":true,"email":"...","role":"MEMBER"}. The e-mail must be valid UTF-8, because
  // dump() throws on anything else by default.
  PageJson body = PageJson::object();
  body["acknowledged"] = acknowledged;
  body["email"] = email;
  body["role"] = "MEMBER";
  // The payload is one invite, so read_invite is used without read_list; an array here ends as
  // MALFORMED.
  return payload_of(manager, {http::Method::Post, {org_id, "invites"}, org_id, body.dump()}, limit,
                    read_invite);
}

OrgReply org_invite_revoke(const SessionManager& manager, const std::string& org_id,
                           const std::string& invite_id, std::chrono::milliseconds limit) {
  auto response = send(
      manager, {http::Method::Delete, {org_id, "invites", invite_id}, org_id, std::nullopt}, limit);
  if (!response) return std::unexpected(response.error());
  auto done = expect_success(*response);
  if (!done) return std::unexpected(done.error());
  // A JSON null is a value of the reply, so the caller still sees success and not an error.
  return PageJson(nullptr);
}

}  // namespace kalvex::commands::org

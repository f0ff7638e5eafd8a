#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "app/auth/session_manager.hpp"
#include "app/commands/org/org_client.hpp"
#include "app/commands/org/org_records.hpp"

// The bodies of the organisation commands: one request each, the service's
// records passed on in the page's form, its refusals as OrgApiError.
namespace kalvex::commands::org {

using kalvex::auth::SessionManager;
using OrgReply = std::expected<PageJson, OrgApiError>;

OrgReply org_list(const SessionManager& manager, std::chrono::milliseconds limit = kRequestLimit);
OrgReply org_members(const SessionManager& manager, const std::string& org_id,
                     std::chrono::milliseconds limit = kRequestLimit);
OrgReply org_invites(const SessionManager& manager, const std::string& org_id,
                     std::chrono::milliseconds limit = kRequestLimit);
// The e-mail is sent as given; the role offered is always MEMBER.
OrgReply org_invite_create(const SessionManager& manager, const std::string& org_id,
                           const std::string& email, bool acknowledged,
                           std::chrono::milliseconds limit = kRequestLimit);
// Null on any 2xx.
OrgReply org_invite_revoke(const SessionManager& manager, const std::string& org_id,
                           const std::string& invite_id,
                           std::chrono::milliseconds limit = kRequestLimit);

}  // namespace kalvex::commands::org

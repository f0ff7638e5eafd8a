/*
 * Adapts the organisation commands to the dispatcher: each body unwraps its arguments, passes them
 * with the process's session manager to the command, and lets answer() turn the reply into an
 * Outcome.
 */
#include "app/commands/org/org_commands.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace org = commands::org;

const org::SessionManager& manager(Invocation& in) { return *in.app.state.session; }
// value() relies on the dispatcher having read every argument the row declares; an undeclared key
// that cannot be read would throw here and end as could_not_complete().
std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }

// The organisation commands reject with the error object, not a text.
Outcome answer(org::OrgReply reply) {
  if (!reply) return std::unexpected(org::to_json(reply.error()));
  return std::move(*reply);
}

}  // namespace

Outcome org_list(Invocation& in) { return answer(org::org_list(manager(in))); }
Outcome org_members(Invocation& in) {
  return answer(org::org_members(manager(in), text(in, "orgId")));
}
Outcome org_invites(Invocation& in) {
  return answer(org::org_invites(manager(in), text(in, "orgId")));
}
Outcome org_invite_create(Invocation& in) {
  return answer(org::org_invite_create(manager(in), text(in, "orgId"), text(in, "email"),
                                       in.args.boolean("acknowledged").value()));
}
Outcome org_invite_revoke(Invocation& in) {
  return answer(org::org_invite_revoke(manager(in), text(in, "orgId"), text(in, "inviteId")));
}

}  // namespace kalvex::dispatch::bodies

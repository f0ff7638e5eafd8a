/*
 * Answers the recent signing events as JSON, with effective_limit() settling the count, including
 * when the page sends no limit.
 */
#include "app/commands/profile/recent_activity.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {

Outcome profile_recent_activity(Invocation& in) {
  namespace profile = commands::profile;
  const auto limit = profile::effective_limit(in.args.optional_u32("limit").value());
  return profile::to_json(profile::recent_sign_events(limit));
}

}  // namespace kalvex::dispatch::bodies

#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "base/json.hpp"

// The organisation service's records as the page receives them: every key
// written, in a fixed order, null for an absent value. A reader gives none
// when a required field is missing or any field has the wrong type; unknown
// keys are ignored.
namespace kalvex::commands::org {

using PageJson = nlohmann::ordered_json;

// {id, name, role, member_count}; "memberCount" is read in place of
// "member_count", both at once is refused.
std::optional<PageJson> read_summary(const json::Value& value);
// {id, role, user: null or {id, email, first_name, last_name}}.
std::optional<PageJson> read_member(const json::Value& value);
// {id, email, role, status, expires_at}.
std::optional<PageJson> read_invite(const json::Value& value);

// An array of records, or none when it is no array or any record is unusable.
std::optional<PageJson> read_list(const json::Value& value,
                                  std::optional<PageJson> (*reader)(const json::Value&));

}  // namespace kalvex::commands::org

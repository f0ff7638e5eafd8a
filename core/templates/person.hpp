/*
 * Defines the role profile record, its defaults and its known keys, and declares the functions
 * that turn it into JSON and back. The default colour and the shared member helpers come from the
 * template model.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/json_emitter.hpp"
#include "core/appearance/policy.hpp"
#include "core/templates/field_reader.hpp"
#include "core/templates/model.hpp"

// A role profile: a named role with a default appearance and colour that
// the page copies into slots.
namespace kalvex::templates {

inline constexpr std::string_view kPersonKind = "kalvex.person";

std::string_view default_person_kind();

struct Person {
  std::uint32_t schema_version = 1;
  std::string kind{kPersonKind};
  // Becomes the file name in the person store, so a record can be saved only if this passes
  // ids::is_safe_id.
  std::string role_id;
  std::string role_name;
  appearance::AppearancePolicy appearance;
  std::string default_color{kDefaultColor};
  std::string created_at;
  std::string updated_at;
  Extra extra;
};

// Keep in step with person_from_value and emit_person: a member read there but missing here would
// count as unknown and be kept in extra as well.
inline constexpr std::array<std::string_view, 8> kPersonKeys = {
    "schema_version", "kind",          "role_id",    "role_name",
    "appearance",     "default_color", "created_at", "updated_at"};

RecordResult<Person> person_from_value(const json::Value& value);

void emit_person(json::Emitter& out, const Person& person);
std::string person_to_compact(const Person& person);
std::string person_to_pretty(const Person& person);
json::Value person_to_value(const Person& person);

}  // namespace kalvex::templates

#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/json_emitter.hpp"
#include "core/appearance/policy.hpp"

namespace kalvex::appearance {

// The members of a policy and of one of its text lines, in writer order.
inline constexpr std::array<std::string_view, 10> kPolicyKeys = {
    "title",       "heading", "text_lines",  "layout",  "image_ref",
    "image_ratio", "border",  "show_emblem", "font_pt", "show_legal_note"};
inline constexpr std::array<std::string_view, 4> kTextLineKeys = {"key", "source", "custom_value",
                                                                  "enabled"};

enum class PolicyErrorKind {
  Syntax,          // raw text that is not JSON
  MissingField,    // a required member is absent
  DuplicateField,  // a field key given twice in one object of raw text
  UnknownVariant,  // a layout or source name outside its list
  InvalidValue,    // right JSON type, unusable value (integer out of range, enum map shape)
  InvalidType,     // wrong JSON type
};

struct PolicyError {
  PolicyErrorKind kind;
  std::string detail;    // the reader's text, e.g. "missing field `layout`"
  std::string location;  // where: "" for the policy itself, "text_lines[2]" for a line
};

// "missing field `key` at text_lines[0]".
std::string display(const PolicyError& e);

template <class T>
using PolicyResult = std::expected<T, PolicyError>;

// Reads a policy from a parsed JSON value (IPC arguments, store files). Keys
// that name no field are skipped; a parser that met a key twice kept the last.
PolicyResult<AppearancePolicy> policy_from_value(const json::Value& value);

// Reads a policy from its JSON text (bundle files), where a field key given
// twice in the policy or in one of its lines is an error naming the key.
PolicyResult<AppearancePolicy> policy_from_text(std::string_view text);

// The policy as compact JSON text, members in field order, absent optional
// members left out.
std::string policy_to_compact(const AppearancePolicy& policy);

// The policy as indented JSON text for a member at indentation `level` of its
// enclosing record: the opening brace has no indentation of its own (it
// follows the member's key), members are at level + 1, the closing brace at
// level.
std::string policy_to_indented(const AppearancePolicy& policy, int level);

// Writes the policy as the value at the emitter's position (after a key or
// as an array element), in the emitter's style.
void emit_policy(json::Emitter& out, const AppearancePolicy& policy);

// The policy as a JSON value with the same members.
json::Value policy_to_value(const AppearancePolicy& policy);

}  // namespace kalvex::appearance

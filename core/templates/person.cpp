/*
 * Reads and writes role profiles as JSON, borrowing the helpers for the appearance, the kept keys
 * and the reparse from the template model. person_from_value gathers the fields and checks for an
 * error once at the end. emit_person stands behind the compact, the indented and the value form,
 * so a member added there shows up in all three.
 */
#include "core/templates/person.hpp"

#include "core/appearance/policy_json.hpp"

namespace kalvex::templates {

std::string_view default_person_kind() { return kPersonKind; }

// Just role_id and role_name are fetched without a default. An object with those two alone gives
// schema_version 1, the default kind, appearance and colour, and empty timestamps.
RecordResult<Person> person_from_value(const json::Value& value) {
  FieldReader r(value, "Person", kPersonKeys);
  Person p;
  p.schema_version = r.u32_or("schema_version", 1);
  p.kind = r.text_or("kind", kPersonKind);
  p.role_id = r.text("role_id");
  p.role_name = r.text("role_name");
  r.take(appearance_member(r), p.appearance);
  p.default_color = r.text_or("default_color", kDefaultColor);
  p.created_at = r.text_or("created_at", "");
  p.updated_at = r.text_or("updated_at", "");
  p.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return p;
}

void emit_person(json::Emitter& out, const Person& p) {
  out.begin_object();
  out.key("schema_version");
  out.integer(p.schema_version);
  out.key("kind");
  out.string(p.kind);
  out.key("role_id");
  out.string(p.role_id);
  out.key("role_name");
  out.string(p.role_name);
  out.key("appearance");
  appearance::emit_policy(out, p.appearance);
  out.key("default_color");
  out.string(p.default_color);
  out.key("created_at");
  out.string(p.created_at);
  out.key("updated_at");
  out.string(p.updated_at);
  emit_extra(out, p.extra);
  out.end_object();
}

std::string person_to_compact(const Person& person) {
  json::Emitter out(json::Emitter::Style::Compact);
  emit_person(out, person);
  return out.take();
}

std::string person_to_pretty(const Person& person) {
  json::Emitter out(json::Emitter::Style::Indented);
  emit_person(out, person);
  return out.take();
}

json::Value person_to_value(const Person& person) {
  return written_value(person_to_compact(person));
}

}  // namespace kalvex::templates

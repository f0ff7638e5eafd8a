/*
 * Converts signature templates between JSON and structs in both directions. Reading uses one
 * FieldReader per object: the members are fetched first and r.error() is looked at once at the
 * end, with nested results handed over through r.take. Writing is a chain of emit functions on one
 * shared Emitter, so the order of the calls is the order of the keys. template_to_value joins the
 * two sides by writing compact text and parsing it again. The functions outside the unnamed
 * namespace also serve the person records and the placements.
 */
#include "core/templates/model.hpp"

#include "core/appearance/policy_json.hpp"

namespace kalvex::templates {
namespace {

RecordResult<SourceRef> read_source_ref(const json::Value& value) {
  FieldReader r(value, "SourceRef", kSourceRefKeys);
  SourceRef ref;
  ref.file_name = r.optional_text("file_name");
  ref.sha256 = r.optional_text("sha256");
  ref.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return ref;
}

RecordResult<TemplatePage> read_page(const json::Value& value) {
  FieldReader r(value, "TemplatePage", kPageKeys);
  TemplatePage page;
  page.page = r.u32("page");
  page.w = r.f64("w");
  page.h = r.f64("h");
  // A page that leaves out rotate, llx and lly reads as 0 for each; page, w and h are fetched
  // without a default.
  page.rotate = r.u32_or("rotate", 0);
  page.llx = r.f64_or("llx", 0);
  page.lly = r.f64_or("lly", 0);
  page.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return page;
}

// All four numbers are fetched without a default, so a rectangle is never filled up with zeros the
// way a page's llx and lly are.
RecordResult<coords::FractionRect> read_rect(const json::Value& value) {
  FieldReader r(value, "FractionRect", kRectKeys);
  coords::FractionRect rect;
  rect.x = r.f64("x");
  rect.y = r.f64("y");
  rect.w = r.f64("w");
  rect.h = r.f64("h");
  if (r.error()) return std::unexpected(*r.error());
  return rect;
}

RecordResult<Slot> read_slot(const json::Value& value) {
  FieldReader r(value, "Slot", kSlotKeys);
  Slot slot;
  slot.slot_id = r.text("slot_id");
  slot.role_name = r.text("role_name");
  slot.person_ref = r.optional_text("person_ref");
  slot.page = r.u32("page");
  // The nested read runs only when the member was found. Otherwise rect_fraction keeps its initial
  // value and the error check at the end decides the result.
  if (const json::Value* rect = r.required("rect_fraction"))
    r.take(read_rect(*rect), slot.rect_fraction);
  r.take(appearance_member(r), slot.appearance);
  slot.color = r.text_or("color", kDefaultColor);
  slot.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return slot;
}

// Leaves out the key altogether when there is no value instead of writing null. A present but
// empty string is still written, as "".
void emit_optional_text(json::Emitter& out, std::string_view key,
                        const std::optional<std::string>& value) {
  if (!value) return;
  out.key(key);
  out.string(*value);
}

void emit_source_ref(json::Emitter& out, const SourceRef& ref) {
  out.begin_object();
  emit_optional_text(out, "file_name", ref.file_name);
  emit_optional_text(out, "sha256", ref.sha256);
  emit_extra(out, ref.extra);
  out.end_object();
}

void emit_page(json::Emitter& out, const TemplatePage& page) {
  out.begin_object();
  out.key("page");
  out.integer(page.page);
  out.key("w");
  out.number(page.w);
  out.key("h");
  out.number(page.h);
  out.key("rotate");
  out.integer(page.rotate);
  out.key("llx");
  out.number(page.llx);
  out.key("lly");
  out.number(page.lly);
  emit_extra(out, page.extra);
  out.end_object();
}

// The calls follow the order of kSlotKeys. Moving a key and its value changes the text written for
// the same slot, and with it anything computed over that text.
void emit_slot(json::Emitter& out, const Slot& slot) {
  out.begin_object();
  out.key("slot_id");
  out.string(slot.slot_id);
  out.key("role_name");
  out.string(slot.role_name);
  emit_optional_text(out, "person_ref", slot.person_ref);
  out.key("page");
  out.integer(slot.page);
  out.key("rect_fraction");
  emit_fraction_rect(out, slot.rect_fraction);
  out.key("appearance");
  appearance::emit_policy(out, slot.appearance);
  out.key("color");
  out.string(slot.color);
  emit_extra(out, slot.extra);
  out.end_object();
}

}  // namespace

std::string_view default_color() { return kDefaultColor; }
std::string_view default_template_kind() { return kTemplateKind; }

// An absent member gives a default policy. Any other value goes to policy_from_value, whose error
// is turned into a RecordError holding its display text, so that callers can pass the result
// straight to r.take.
RecordResult<appearance::AppearancePolicy> appearance_member(FieldReader& reader) {
  const json::Value* value = reader.member("appearance");
  if (value == nullptr) return appearance::AppearancePolicy{};
  auto policy = appearance::policy_from_value(*value);
  if (!policy) return std::unexpected(RecordError{appearance::display(policy.error())});
  return std::move(*policy);
}

void emit_fraction_rect(json::Emitter& out, const coords::FractionRect& rect) {
  out.begin_object();
  out.key("x");
  out.number(rect.x);
  out.key("y");
  out.number(rect.y);
  out.key("w");
  out.number(rect.w);
  out.key("h");
  out.number(rect.h);
  out.end_object();
}

// Adds to the object the caller has open, so it must be called between begin_object and
// end_object, and after the known keys if the kept ones are to come last.
void emit_extra(json::Emitter& out, const Extra& extra) {
  for (const auto& [key, value] : extra) {
    out.key(key);
    out.value(value);
  }
}

// The third argument turns exceptions off, so text that does not parse gives a discarded value
// instead of a throw. The result is not checked, which is why the input has to come from one of
// the writers.
json::Value written_value(const std::string& text) {
  return json::Value::parse(text, nullptr, false);
}

RecordResult<Template> template_from_value(const json::Value& value) {
  FieldReader r(value, "Template", kTemplateKeys);
  Template t;
  t.schema_version = r.u32_or("schema_version", 1);
  t.kind = r.text_or("kind", kTemplateKind);
  t.id = r.text("id");
  t.name = r.text("name");
  // A null source_ref counts as absent: reading "source_ref": null leaves the optional empty, and
  // emit_template then writes no such key.
  if (const json::Value* ref = r.member("source_ref"); ref != nullptr && !ref->is_null()) {
    SourceRef read;
    r.take(read_source_ref(*ref), read);
    t.source_ref = std::move(read);
  }
  // An element that fails to read still pushes a default page. That page never reaches the caller,
  // because the error check at the end returns before t does. The slots below work the same way.
  r.array("pages", [&](const json::Value& element) {
    TemplatePage page;
    r.take(read_page(element), page);
    t.pages.push_back(std::move(page));
  });
  r.array("slots", [&](const json::Value& element) {
    Slot slot;
    r.take(read_slot(element), slot);
    t.slots.push_back(std::move(slot));
  });
  t.default_level = r.optional_text("default_level");
  t.default_tsa_id = r.optional_text("default_tsa_id");
  // Missing timestamps become empty strings, not absent values, so a record read without them is
  // written back with "created_at": "" and "updated_at": "".
  t.created_at = r.text_or("created_at", "");
  t.updated_at = r.text_or("updated_at", "");
  t.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return t;
}

void emit_template(json::Emitter& out, const Template& t) {
  out.begin_object();
  out.key("schema_version");
  out.integer(t.schema_version);
  out.key("kind");
  out.string(t.kind);
  out.key("id");
  out.string(t.id);
  out.key("name");
  out.string(t.name);
  if (t.source_ref) {
    out.key("source_ref");
    emit_source_ref(out, *t.source_ref);
  }
  // Both arrays are written even when empty, as [], unlike the optional members around them.
  out.key("pages");
  out.begin_array();
  for (const TemplatePage& page : t.pages) emit_page(out, page);
  out.end_array();
  out.key("slots");
  out.begin_array();
  for (const Slot& slot : t.slots) emit_slot(out, slot);
  out.end_array();
  emit_optional_text(out, "default_level", t.default_level);
  emit_optional_text(out, "default_tsa_id", t.default_tsa_id);
  out.key("created_at");
  out.string(t.created_at);
  out.key("updated_at");
  out.string(t.updated_at);
  emit_extra(out, t.extra);
  out.end_object();
}

std::string template_to_compact(const Template& record) {
  json::Emitter out(json::Emitter::Style::Compact);
  emit_template(out, record);
  return out.take();
}

std::string template_to_pretty(const Template& record) {
  json::Emitter out(json::Emitter::Style::Indented);
  emit_template(out, record);
  return out.take();
}

// Going through the compact text keeps emit_template the one place that decides which members
// exist, at the cost of a write and a parse for each call.
json::Value template_to_value(const Template& record) {
  return written_value(template_to_compact(record));
}

}  // namespace kalvex::templates

/*
 * Edits the catalog, form and page dictionaries for a revision and collects the field names
 * already in use. The edits touch the dictionary passed in or a copy, while the parsed document is
 * only read. Except in dests_sanitize_override, turning the changed dictionary into bytes is left
 * to the caller.
 */
#include "core/incremental/catalog.hpp"

#include <set>

#include "core/incremental/serialize.hpp"

namespace kalvex::incremental {
namespace {

// Bounds for walking a field tree that may be deep, wide or cyclic.
constexpr int kMaxFieldDepth = 32;
constexpr std::size_t kMaxFieldNodes = 100000;

// Returns a copy, empty when the key is missing or holds no array, so append_ref can start a new
// array from it.
pdf::Array array_entries(const pdf::Document& doc, const pdf::Dict& dict, std::string_view key) {
  const pdf::Value* value = dict.find(key);
  if (!value) return {};
  const pdf::Value resolved = doc.resolve(*value, 1);
  if (const pdf::Array* array = resolved.get<pdf::Array>()) return *array;
  return {};
}

void append_ref(const pdf::Document& doc, pdf::Dict& dict, std::string_view key,
                std::uint32_t number) {
  pdf::Array entries = array_entries(doc, dict, key);
  // Set in place: g++ 12 at -O3 takes the move of a temporary Value for a
  // read of a string alternative it does not hold (-Wmaybe-uninitialized).
  entries.emplace_back().v = pdf::Ref{number, 0};
  // The whole array is stored directly: /Annots 12 0 R over [5 0 R] becomes [5 0 R 9 0 R] for
  // number 9, and object 12 stays as it was.
  dict.set(std::string(key), pdf::Value{std::move(entries)});
}

struct FieldWalk {
  const pdf::Document& doc;
  std::vector<std::string> titles;
  std::set<std::uint32_t> seen;
  std::size_t nodes = 0;

  void visit(const pdf::Array& fields, int depth) {
    if (depth > kMaxFieldDepth) return;
    for (const pdf::Value& field : fields) {
      // The count spans the whole tree and includes repeated references. Once it is spent, each
      // outer loop also stops at its next entry.
      if (++nodes > kMaxFieldNodes) return;
      if (const pdf::Ref* ref = field.get<pdf::Ref>()) {
        // A kid pointing back to an ancestor is skipped here, which ends a cycle and keeps a
        // shared field from being listed twice.
        if (!seen.insert(ref->number).second) continue;
      }
      const pdf::Value resolved = doc.resolve(field, 1);
      const pdf::Dict* dict = resolved.dict();
      if (!dict) continue;
      if (const pdf::Value* t = dict->find("T")) {
        const pdf::Value title = doc.resolve(*t, 1);
        if (const pdf::String* text = title.get<pdf::String>()) titles.push_back(text->bytes);
      }
      visit(array_entries(doc, *dict, "Kids"), depth + 1);
    }
  }
};

}  // namespace

bool drop_empty_name_keys(pdf::Dict& dict) { return dict.remove(""); }

std::optional<UpdatedObject> dests_sanitize_override(const pdf::Document& doc,
                                                     const pdf::Dict& catalog) {
  const pdf::Value* dests = catalog.find("Dests");
  const pdf::Ref* ref = dests ? dests->get<pdf::Ref>() : nullptr;
  // Only a /Dests that is itself a reference is handled, since the update is written under that
  // object's number.
  if (!ref) return std::nullopt;
  auto object = doc.object(*ref);
  if (!object) return std::nullopt;
  const pdf::Dict* dict = object->get<pdf::Dict>();
  if (!dict) return std::nullopt;
  pdf::Dict cleaned = *dict;
  if (!drop_empty_name_keys(cleaned)) return std::nullopt;
  return UpdatedObject{*ref, serialize_indirect(*ref, pdf::Value{std::move(cleaned)})};
}

void acroform_add_field(const pdf::Document& doc, pdf::Dict& acroform, std::uint32_t field_number) {
  append_ref(doc, acroform, "Fields", field_number);
  // Bits 1 and 2: signatures exist, and the file may only be changed by appending.
  acroform.set("SigFlags", pdf::Value{std::int64_t{3}});
}

void page_add_annot(const pdf::Document& doc, pdf::Dict& page, std::uint32_t widget_number) {
  append_ref(doc, page, "Annots", widget_number);
}

std::vector<std::string> field_titles(const pdf::Document& doc, const pdf::Dict& catalog) {
  const pdf::Value* acroform = catalog.find("AcroForm");
  if (!acroform) return {};
  const pdf::Value resolved = doc.resolve(*acroform, 1);
  const pdf::Dict* dict = resolved.dict();
  if (!dict) return {};
  FieldWalk walk{doc, {}, {}, 0};
  walk.visit(array_entries(doc, *dict, "Fields"), 0);
  // Without std::move a member would be copied on return.
  return std::move(walk.titles);
}

}  // namespace kalvex::incremental

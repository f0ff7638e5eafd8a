/*
 * Judges whether a changed object may pass as a metadata update. Two checks look only at the shape
 * of the value before and after, and accept no reference in the new dictionary; the third walks
 * the signed revision's objects from the catalog to see whether the number serves another purpose.
 * They share no state, and the walk answers true when it cannot start or grows too large.
 */
#include "core/verify/pdf/metadata_update.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

bool is_plain(const doc::Value& value) {
  return value.get<doc::String>() || value.get<doc::Name>() || value.get<std::int64_t>() ||
         value.get<float>() || value.get<bool>() || value.get<doc::Null>();
}

// Direct values only, within a few levels of arrays.
bool holds_no_reference(const doc::Value& value, int depth = 0) {
  // The outermost array has depth 0, so four nested arrays pass, as in [[[[1]]]], and a fifth
  // fails. A dictionary fails at any level, even one without references.
  if (const doc::Array* items = value.get<doc::Array>()) {
    return depth < 4 && std::ranges::all_of(*items, [depth](const doc::Value& item) {
             return holds_no_reference(item, depth + 1);
           });
  }
  return is_plain(value);
}

bool name_is(const doc::Dict& dict, std::string_view key, std::string_view name) {
  const doc::Value* value = dict.find(key);
  const doc::Name* found = value ? value->get<doc::Name>() : nullptr;
  return found && found->bytes == name;
}

bool is_metadata_stream(const doc::Value& value) {
  const doc::Stream* stream = value.get<doc::Stream>();
  return stream && name_is(stream->dict, "Type", "Metadata");
}

// Bound of the walk over the signed revision.
constexpr std::size_t kMaxObjects = 100000;

}  // namespace

bool used_beyond_metadata(const doc::Document& signed_revision, std::uint32_t number) {
  const doc::Value* root = signed_revision.trailer().find("Root");
  const doc::Ref* catalog_ref = root ? root->get<doc::Ref>() : nullptr;
  if (!catalog_ref) return true;
  auto catalog = signed_revision.object(*catalog_ref);
  if (!catalog || !catalog->get<doc::Dict>()) return true;
  std::vector<doc::Ref> pending;
  for (const doc::DictEntry& entry : catalog->get<doc::Dict>()->entries()) {
    // Only the catalog's own /Metadata is skipped; the same key on a page is followed like any
    // other.
    if (entry.key != "Metadata") collect_refs(entry.value, pending);
  }
  std::set<std::uint32_t> seen = {catalog_ref->number};
  while (!pending.empty()) {
    const doc::Ref ref = pending.back();
    pending.pop_back();
    // Tested before the object is loaded, so a reference counts even when its target cannot be
    // read.
    if (ref.number == number) return true;
    // Stops cycles, such as a page and its parent. The catalog is in the set from the start, so a
    // link back to it does not bring in its /Metadata.
    if (!seen.insert(ref.number).second) continue;
    if (seen.size() > kMaxObjects) return true;
    if (auto object = signed_revision.object(ref)) collect_refs(*object, pending);
  }
  return false;
}

bool info_update_allowed(const doc::Value* before, const doc::Value& after) {
  const doc::Dict* info = after.get<doc::Dict>();
  if (!info || (before && !before->get<doc::Dict>())) return false;
  return std::ranges::all_of(info->entries(),
                             [](const doc::DictEntry& entry) { return is_plain(entry.value); });
}

bool xmp_update_allowed(const doc::Value* before, const doc::Value& after) {
  // Comes first because the dictionary is taken below without a null test.
  if (!is_metadata_stream(after) || (before && !is_metadata_stream(*before))) return false;
  const doc::Dict& dict = after.get<doc::Stream>()->dict;
  return name_is(dict, "Subtype", "XML") &&
         std::ranges::all_of(dict.entries(), [](const doc::DictEntry& entry) {
           return holds_no_reference(entry.value);
         });
}

}  // namespace kalvex::verify::pdf

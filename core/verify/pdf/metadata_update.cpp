#include "core/verify/pdf/metadata_update.hpp"

#include <algorithm>
#include <string_view>

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

bool is_plain(const doc::Value& value) {
  return value.get<doc::String>() || value.get<doc::Name>() || value.get<std::int64_t>() ||
         value.get<float>() || value.get<bool>() || value.get<doc::Null>();
}

// Direct values only, within a few levels of arrays.
bool holds_no_reference(const doc::Value& value, int depth = 0) {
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

}  // namespace

bool info_update_allowed(const doc::Value* before, const doc::Value& after) {
  const doc::Dict* info = after.get<doc::Dict>();
  if (!info || (before && !before->get<doc::Dict>())) return false;
  return std::ranges::all_of(info->entries(),
                             [](const doc::DictEntry& entry) { return is_plain(entry.value); });
}

bool xmp_update_allowed(const doc::Value* before, const doc::Value& after) {
  if (!is_metadata_stream(after) || (before && !is_metadata_stream(*before))) return false;
  const doc::Dict& dict = after.get<doc::Stream>()->dict;
  return name_is(dict, "Subtype", "XML") &&
         std::ranges::all_of(dict.entries(), [](const doc::DictEntry& entry) {
           return holds_no_reference(entry.value);
         });
}

}  // namespace kalvex::verify::pdf

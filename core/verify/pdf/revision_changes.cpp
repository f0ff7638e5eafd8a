#include "core/verify/pdf/revision_changes.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

std::map<std::uint32_t, doc::XrefEntry> by_number(const std::vector<doc::XrefEntry>& entries) {
  std::map<std::uint32_t, doc::XrefEntry> out;
  for (const doc::XrefEntry& entry : entries) out[entry.ref.number] = entry;
  return out;
}

// A cross-reference or object stream: the structure of a section, not part
// of the document.
bool is_section_stream(const doc::Document& whole, doc::Ref ref) {
  auto object = whole.object(ref);
  const doc::Stream* stream = object ? object->get<doc::Stream>() : nullptr;
  const doc::Value* type = stream ? stream->dict.find("Type") : nullptr;
  const doc::Name* name = type ? type->get<doc::Name>() : nullptr;
  return name && (name->bytes == "XRef" || name->bytes == "ObjStm");
}

// Keys every section writes anew, or that describe a cross-reference stream.
bool section_key(std::string_view key) {
  constexpr std::string_view kKeys[] = {"Size",  "Prev",   "ID",     "Type",        "W",
                                        "Index", "Length", "Filter", "DecodeParms", "XRefStm"};
  return std::ranges::find(kKeys, key) != std::end(kKeys);
}

bool trailer_kept(const doc::Document& signed_revision, const doc::Document& whole) {
  const doc::Dict& before = signed_revision.trailer();
  const doc::Dict& after = whole.trailer();
  ValueComparer compare(signed_revision, whole, ValueComparer::SameNumber::Equal);
  for (const doc::DictEntry& entry : before.entries()) {
    if (section_key(entry.key)) continue;
    const doc::Value* other = after.find(entry.key);
    if (!other) {
      if (entry.key == "Info" && !entry.value.get<doc::Ref>()) continue;
      return false;
    }
    if (!compare.equal(entry.value, *other)) return false;
  }
  return std::ranges::all_of(after.entries(), [&](const doc::DictEntry& entry) {
    return section_key(entry.key) || before.find(entry.key);
  });
}

}  // namespace

RevisionChanges revision_changes(const doc::Document& signed_revision, const doc::Document& whole) {
  RevisionChanges changes;
  const auto before = by_number(signed_revision.xref());
  const auto after = by_number(whole.xref());
  for (const auto& [number, entry] : after) {
    const auto old = before.find(number);
    if (old != before.end() && old->second == entry) continue;
    if (old == before.end()) {
      if (is_section_stream(whole, entry.ref)) continue;
      changes.added.insert(number);
    }
    changes.objects.insert(number);
  }
  for (const auto& [number, entry] : before) {
    if (!after.contains(number)) changes.objects.insert(number);
  }
  changes.trailer_kept = trailer_kept(signed_revision, whole);
  return changes;
}

}  // namespace kalvex::verify::pdf

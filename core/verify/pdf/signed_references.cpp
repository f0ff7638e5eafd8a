/*
 * Decides whether a revision refers to certain object numbers, sharing the reading work between
 * revisions. `refers_to_any` looks at the trailer, then asks the `WholeReferences` cache about the
 * table's entries one by one, and opens an object in the revision itself when the cache has no
 * answer for it. The search ends at the first hit, or at the first object whose content stays
 * unknown.
 */
#include "core/verify/pdf/signed_references.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include "core/verify/pdf/revision_changes.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

constexpr int kMaxDepth = 256;

// Appends the numbers `value` refers to; false when it nests too deep.
bool collect_numbers(const doc::Value& value, std::vector<std::uint32_t>& out, int depth) {
  if (depth > kMaxDepth) return false;
  if (const doc::Ref* ref = value.get<doc::Ref>()) {
    out.push_back(ref->number);
    return true;
  }
  if (const doc::Array* array = value.get<doc::Array>()) {
    return std::ranges::all_of(
        *array, [&](const doc::Value& item) { return collect_numbers(item, out, depth + 1); });
  }
  if (const doc::Dict* dict = value.dict()) {
    return std::ranges::all_of(dict->entries(), [&](const doc::DictEntry& entry) {
      return collect_numbers(entry.value, out, depth + 1);
    });
  }
  return true;
}

bool holds_any(const doc::Value& value, const std::set<std::uint32_t>& numbers) {
  std::vector<std::uint32_t> held;
  if (!collect_numbers(value, held, 0)) return true;
  return std::ranges::any_of(held, [&](std::uint32_t n) { return numbers.contains(n); });
}

}  // namespace

// Sets `ref` first and leaves `plain` false on the early returns, so a failed reading is cached as
// well and not tried again.
WholeReferences::Known WholeReferences::read(const doc::XrefEntry& entry) const {
  Known known;
  known.ref = entry.ref;
  const auto now = entries_of(whole_.xref(), entry.ref.number);
  // The whole file's table must list exactly this entry for the number; an object replaced later
  // does not pass and is left to the revision.
  if (entry.kind != doc::XrefKind::Uncompressed || !std::ranges::equal(std::span(&entry, 1), now)) {
    return known;
  }
  auto object = whole_.object_at(entry.offset, std::numeric_limits<std::uint64_t>::max());
  if (!object || object->ref.number != entry.ref.number ||
      object->ref.generation != entry.ref.generation) {
    return known;
  }
  if (const doc::Stream* stream = object->value.get<doc::Stream>()) {
    // An indirect /Length lies in another object, which a revision may place elsewhere, so the
    // stream's end would not be certain.
    const doc::Value* length = stream->dict.find("Length");
    if (!length || !length->get<std::int64_t>()) return known;
  }
  known.plain = collect_numbers(object->value, known.numbers, 0);
  known.end = object->end;
  return known;
}

// Revisions of different lengths share the cache, so `end` is compared on each call and not
// stored: an object ending at 5000 serves a revision of 6000 bytes but not one of 4800. The
// pointer outlasts later calls, since `unordered_map` keeps its elements in place as it grows.
const std::vector<std::uint32_t>* WholeReferences::numbers(const doc::XrefEntry& entry,
                                                           std::uint64_t end) {
  if (entry.kind != doc::XrefKind::Uncompressed) return nullptr;
  auto found = known_.find(entry.offset);
  if (found == known_.end()) found = known_.emplace(entry.offset, read(entry)).first;
  const Known& known = found->second;
  // Two entries may give the same offset; the first one read decides whose object is cached there.
  const bool same_object =
      known.ref.number == entry.ref.number && known.ref.generation == entry.ref.generation;
  return same_object && known.plain && known.end <= end ? &known.numbers : nullptr;
}

bool refers_to_any(const doc::Document& revision, std::uint64_t end,
                   const std::set<std::uint32_t>& numbers, WholeReferences& whole) {
  if (numbers.empty()) return false;
  if (holds_any(doc::Value{revision.trailer()}, numbers)) return true;
  for (const doc::XrefEntry& entry : revision.xref()) {
    if (const std::vector<std::uint32_t>* held = whole.numbers(entry, end)) {
      if (std::ranges::any_of(*held, [&](std::uint32_t n) { return numbers.contains(n); })) {
        return true;
      }
      continue;
    }
    const auto object = revision.object(entry.ref);
    if (!object || holds_any(*object, numbers)) return true;
  }
  return false;
}

}  // namespace kalvex::verify::pdf

/*
 * Collects, for each signed revision shorter than the file, the object numbers of its validation
 * data whose cross-reference entry the whole file still holds unchanged. The constructor reads
 * each revision through one shared cross-reference chain, and loads it as a document of its own
 * when the chain gives no certain answer. What remains is a map from number to latest revision
 * end, which lookups query without touching the file again.
 */
#include "core/verify/pdf/later_validation_data.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "core/verify/pdf/revision_changes.hpp"
#include "core/verify/pdf/validation_data.hpp"
#include "core/verify/pdf/xref_chain.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

// Reads objects as one revision of the chain places them, within that
// revision's bytes. An object inside an object stream that changed since
// is not read here: `unsure` then tells the caller to load the revision.
class RevisionObjects {
 public:
  RevisionObjects(const XrefChain& chain, std::size_t revision, std::uint64_t end,
                  const doc::Document& whole)
      : chain_(chain), revision_(revision), end_(end), whole_(whole) {}

  doc::Value fetch(const doc::Value& value) {
    const doc::Ref* ref = value.get<doc::Ref>();
    if (!ref) return value;
    const auto entry = chain_.entry(ref->number, revision_);
    // A number that is unused or has another generation in this revision reads as null, not as
    // what a later section put there.
    if (!entry || entry->ref.generation != ref->generation) return doc::Value{doc::Null{}};
    if (entry->kind == doc::XrefKind::Compressed) return compressed(*entry);
    auto object = whole_.object_at(entry->offset, end_);
    // The entry's offset is only a claim: the object parsed there must carry the number and
    // generation asked for.
    if (!object || object->ref.number != ref->number || object->ref.generation != ref->generation) {
      return doc::Value{doc::Null{}};
    }
    return std::move(object->value);
  }

  bool unsure() const { return unsure_; }

 private:
  // Read through the whole file when it and its object stream are unchanged.
  doc::Value compressed(const doc::XrefEntry& entry) {
    const auto stream = chain_.entry(entry.stream_number, revision_);
    // The whole file reads the object through its current stream, so both entries must be the same
    // there; otherwise a later stream's content could pass for this revision's.
    if (!stream || !same_as_whole(entry) || !same_as_whole(*stream)) {
      unsure_ = true;
      return doc::Value{doc::Null{}};
    }
    auto object = whole_.object(entry.ref);
    return object ? std::move(*object) : doc::Value{doc::Null{}};
  }

  bool same_as_whole(const doc::XrefEntry& entry) const {
    return std::ranges::equal(std::span(&entry, 1), entries_of(whole_.xref(), entry.ref.number));
  }

  const XrefChain& chain_;
  std::size_t revision_;
  std::uint64_t end_;
  const doc::Document& whole_;
  bool unsure_ = false;
};

}  // namespace

LaterValidationData::LaterValidationData(ByteView pdf, const doc::Document& whole,
                                         const std::vector<std::uint64_t>& ends) {
  const std::optional<XrefChain> chain = XrefChain::read(pdf, whole);
  const std::set<std::uint64_t> revisions(ends.begin(), ends.end());
  for (const std::uint64_t end : revisions) {
    if (end >= pdf.size()) continue;
    const std::optional<std::size_t> revision = chain ? chain->revision_at(end) : std::nullopt;
    if (revision) {
      RevisionObjects objects(*chain, *revision, end, whole);
      const std::set<std::uint32_t> numbers =
          validation_data(chain->trailer(*revision),
                          [&objects](const doc::Value& value) { return objects.fetch(value); });
      // After an unsure read some objects came back as null and `numbers` may be incomplete, so it
      // is dropped and the revision loaded below.
      if (!objects.unsure()) {
        for (const std::uint32_t number : numbers) {
          const auto entry = chain->entry(number, *revision);
          const auto now = entries_of(whole.xref(), number);
          if (entry && std::ranges::equal(std::span(&*entry, 1), now)) add(number, end);
        }
        continue;
      }
    }
    const auto loaded = doc::Document::parse_borrowed(pdf.first(end), doc::ObjectRepair::Refused);
    if (!loaded) continue;
    for (const std::uint32_t number : validation_data(*loaded)) {
      const auto then = entries_of(loaded->xref(), number);
      // Two empty spans compare equal, so a number in use in neither must be ruled out first.
      if (!then.empty() && std::ranges::equal(then, entries_of(whole.xref(), number))) {
        add(number, end);
      }
    }
  }
}

void LaterValidationData::add(std::uint32_t number, std::uint64_t end) {
  // With ends 500 and 900 for one number the map keeps 900: after(number, 500) holds,
  // after(number, 900) does not.
  auto [it, inserted] = latest_.try_emplace(number, end);
  if (!inserted) it->second = std::max(it->second, end);
}

bool LaterValidationData::after(std::uint32_t number, std::uint64_t end) const {
  const auto found = latest_.find(number);
  return found != latest_.end() && found->second > end;
}

}  // namespace kalvex::verify::pdf

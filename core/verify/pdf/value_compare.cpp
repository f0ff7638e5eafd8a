/*
 * Compares values from two documents by content, following references in each. `equal` handles
 * values and `equal_refs` pairs of objects; they call each other down the tree and count the depth
 * along the way. A comparer keeps one work budget and one table of object pairs across its calls;
 * the budget is not refilled, and running out of it or of depth counts as a difference. The free
 * functions keep no state; they read values and gather references.
 */
#include "core/verify/pdf/value_compare.hpp"

#include <algorithm>

namespace kalvex::verify::pdf {
namespace {

constexpr std::size_t kWorkBudget = 200000;
constexpr int kMaxDepth = 64;
// Content streams can be large; two that decode to more than this are not
// compared and count as different.
constexpr std::size_t kMaxStreamSize = std::size_t{64} << 20;

template <class T>
bool same_scalar(const doc::Value& before, const doc::Value& after) {
  const T* a = before.get<T>();
  const T* b = after.get<T>();
  return a && b && *a == *b;
}

// The keys that say how a stream's data is stored, not what it holds.
bool encoding_key(std::string_view key) {
  return key == "Length" || key == "Filter" || key == "DecodeParms";
}

// A stream dictionary whose data the reader hands out decoded for certain:
// stored plain, or under FlateDecode alone without parameters.
bool decoded_whole(const doc::Dict& dict) {
  if (dict.find("DecodeParms")) return false;
  const doc::Value* filter = dict.find("Filter");
  if (!filter) return true;
  const auto is_flate = [](const doc::Value& value) {
    const doc::Name* name = value.get<doc::Name>();
    return name && name->bytes == "FlateDecode";
  };
  // A filter given by reference is not followed: /Filter 7 0 R is refused, while /FlateDecode and
  // [/FlateDecode] pass.
  const doc::Array* filters = filter->get<doc::Array>();
  return is_flate(*filter) || (filters && filters->size() == 1 && is_flate(filters->front()));
}

}  // namespace

doc::Value fetch(const doc::Document& document, const doc::Value& value) {
  const doc::Ref* ref = value.get<doc::Ref>();
  if (!ref) return value;
  auto object = document.object(*ref);
  return object ? std::move(*object) : doc::Value{doc::Null{}};
}

doc::Value value_at(const doc::Document& document, const doc::Dict* dict, std::string_view key) {
  const doc::Value* value = dict ? dict->find(key) : nullptr;
  return value ? fetch(document, *value) : doc::Value{};
}

namespace {

constexpr int kMaxRefDepth = 64;

// References are listed, not followed, so a cycle of objects cannot trap it, and repeats are kept.
// Values nested deeper than 64 are left out without a sign to the caller.
void collect_refs(const doc::Value& value, std::vector<doc::Ref>& out, int depth) {
  if (depth > kMaxRefDepth) return;
  if (const doc::Ref* ref = value.get<doc::Ref>()) {
    out.push_back(*ref);
  } else if (const doc::Array* array = value.get<doc::Array>()) {
    for (const doc::Value& item : *array) collect_refs(item, out, depth + 1);
  } else if (const doc::Dict* dict = value.dict()) {
    for (const doc::DictEntry& entry : dict->entries()) collect_refs(entry.value, out, depth + 1);
  }
}

}  // namespace

void collect_refs(const doc::Value& value, std::vector<doc::Ref>& out) {
  collect_refs(value, out, 0);
}

doc::Value catalog_of(const doc::Document& document) {
  const doc::Value* root = document.trailer().find("Root");
  return root ? fetch(document, *root) : doc::Value{};
}

ValueComparer::ValueComparer(const doc::Document& before, const doc::Document& after,
                             SameNumber same_number)
    : before_(before), after_(after), same_number_(same_number), budget_(kWorkBudget) {}

bool ValueComparer::equal(const doc::Value& before, const doc::Value& after) {
  return equal(before, after, 0);
}

bool ValueComparer::equal_objects(doc::Ref before, doc::Ref after) {
  return equal_refs(before, after, 0);
}

bool ValueComparer::spend() {
  if (budget_ == 0) return false;
  --budget_;
  return true;
}

bool ValueComparer::equal_refs(doc::Ref before, doc::Ref after, int depth) {
  const std::pair key{before.number, after.number};
  // Meeting a pair that is still in progress means a cycle, such as a page whose /Parent lists it
  // in /Kids. It is taken as equal here, and the outer comparison still decides.
  if (const auto known = pairs_.find(key); known != pairs_.end()) {
    return known->second == Pair::InProgress;
  }
  pairs_.emplace(key, Pair::InProgress);
  const bool same = equal_objects(before, after, depth);
  // An equal result may rest on an outer pair that is so far just assumed equal, so it is
  // forgotten and worked out again when needed. A difference does not rest on such an assumption
  // and is kept.
  if (same) {
    pairs_.erase(key);
  } else {
    pairs_[key] = Pair::Different;
  }
  return same;
}

bool ValueComparer::equal_objects(doc::Ref before, doc::Ref after, int depth) {
  auto a = before_.object(before);
  auto b = after_.object(after);
  if (!a || !b) return false;
  const doc::Stream* sa = a->get<doc::Stream>();
  const doc::Stream* sb = b->get<doc::Stream>();
  if (!sa || !sb) return equal(*a, *b, depth + 1);
  // The second test is for a stream stored anew with other compression, such as /Length 100
  // without a filter against /Length 60 under /FlateDecode. The decoded bytes must still agree.
  if (!equal_dicts(sa->dict, sb->dict, depth + 1) &&
      !equal_but_encoding(sa->dict, sb->dict, depth + 1)) {
    return false;
  }
  auto da = before_.stream_data(before, kMaxStreamSize);
  auto db = after_.stream_data(after, kMaxStreamSize);
  return da && db && *da == *db;
}

bool ValueComparer::equal_but_encoding(const doc::Dict& before, const doc::Dict& after, int depth) {
  if (!decoded_whole(before) || !decoded_whole(after)) return false;
  const auto same = [&](const doc::DictEntry& entry, const doc::Dict& other) {
    if (encoding_key(entry.key)) return true;
    const doc::Value* value = other.find(entry.key);
    return value && equal(entry.value, *value, depth);
  };
  return std::ranges::all_of(before.entries(),
                             [&](const doc::DictEntry& e) { return same(e, after); }) &&
         std::ranges::all_of(after.entries(),
                             [&](const doc::DictEntry& e) { return same(e, before); });
}

bool ValueComparer::equal_dicts(const doc::Dict& before, const doc::Dict& after, int depth) {
  // With equal counts and no repeated keys, finding the keys of `before` in `after` is enough; the
  // order of entries does not matter.
  if (before.entries().size() != after.entries().size()) return false;
  return std::ranges::all_of(before.entries(), [&](const doc::DictEntry& entry) {
    const doc::Value* other = after.find(entry.key);
    return other && equal(entry.value, *other, depth);
  });
}

bool ValueComparer::equal(const doc::Value& before, const doc::Value& after, int depth) {
  if (!spend() || depth > kMaxDepth) return false;
  const doc::Ref* ra = before.get<doc::Ref>();
  const doc::Ref* rb = after.get<doc::Ref>();
  // In this mode two references with the same number and generation match without a look at the
  // objects, so a change inside them is not seen here. Other pairs go on to a comparison by
  // content.
  if (ra && rb && same_number_ == SameNumber::Equal) {
    if (ra->number == rb->number && ra->generation == rb->generation) return true;
  }
  if (ra && rb) return equal_refs(*ra, *rb, depth);
  // `fetch` returns the side written in place unchanged, so 7 0 R matches 42 when object 7 holds
  // 42. A reference that cannot be read becomes null and matches a direct null.
  if (ra || rb) return equal(fetch(before_, before), fetch(after_, after), depth + 1);
  // Past this point both sides hold the same type, which is why pointers taken from `after` are
  // used unchecked. An integer 1 and a real 1.0 already differ here.
  if (before.v.index() != after.v.index()) return false;
  if (const doc::Array* a = before.get<doc::Array>()) {
    const doc::Array& b = *after.get<doc::Array>();
    if (a->size() != b.size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (!equal((*a)[i], b[i], depth + 1)) return false;
    }
    return true;
  }
  if (const doc::Dict* a = before.get<doc::Dict>()) {
    return equal_dicts(*a, *after.get<doc::Dict>(), depth + 1);
  }
  if (const doc::Name* a = before.get<doc::Name>())
    return a->bytes == after.get<doc::Name>()->bytes;
  if (const doc::String* a = before.get<doc::String>()) {
    return a->bytes == after.get<doc::String>()->bytes;
  }
  // A direct stream is never a value inside another object.
  if (before.get<doc::Stream>()) return false;
  // The types are known to match, so a null `before` means that `after` is null too.
  return before.get<doc::Null>() || same_scalar<bool>(before, after) ||
         same_scalar<std::int64_t>(before, after) || same_scalar<float>(before, after);
}

}  // namespace kalvex::verify::pdf

/*
 * Implements ordered dictionary lookup and editing by linear search, and the accessors that let
 * callers treat streams as dictionaries and integers as reals.
 */
#include "platform/pdf/value.hpp"

namespace kalvex::pdf {

const Value* Dict::find(std::string_view key) const {
  for (const DictEntry& entry : entries_) {
    // The pointer is good until the dictionary is next changed.
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

void Dict::set(std::string key, Value value) {
  for (DictEntry& entry : entries_) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries_.push_back(DictEntry{std::move(key), std::move(value)});
}

bool Dict::remove(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key != key) continue;
    // The last entry must not be moved onto itself. Removing A from A, B, C leaves C, B.
    if (&*it != &entries_.back()) *it = std::move(entries_.back());
    entries_.pop_back();
    return true;
  }
  return false;
}

const Dict* Value::dict() const {
  if (const Dict* d = get<Dict>()) return d;
  if (const Stream* s = get<Stream>()) return &s->dict;
  return nullptr;
}

bool Value::number(double& out) const {
  if (const std::int64_t* i = get<std::int64_t>()) {
    out = static_cast<double>(*i);
    return true;
  }
  if (const float* f = get<float>()) {
    // `out` is untouched when the value is not a number.
    out = *f;
    return true;
  }
  return false;
}

}  // namespace kalvex::pdf

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

namespace doc = kalvex::pdf;

// Compares values of two documents, `before` (a signed revision) and `after`
// (the whole file), following references on both sides. Streams compare by
// dictionary and decoded data, so one written again under another encoding
// is equal. A crafted file may nest and cross-link without end,
// so each comparer gives up, answering "different", past a fixed amount of
// work; a reference cycle counts as equal where it closes. Only "different"
// is remembered between calls: an "equal" may have rested on a cycle that
// later proved different.
class ValueComparer {
 public:
  // How two references to the same object number compare.
  enum class SameNumber {
    Equal,   // equal unseen: the object itself is judged on its own
    Follow,  // compared by what each document holds there
  };

  ValueComparer(const doc::Document& before, const doc::Document& after, SameNumber same_number);

  bool equal(const doc::Value& before, const doc::Value& after);
  bool equal_objects(doc::Ref before, doc::Ref after);

 private:
  bool equal(const doc::Value& before, const doc::Value& after, int depth);
  bool equal_refs(doc::Ref before, doc::Ref after, int depth);
  bool equal_objects(doc::Ref before, doc::Ref after, int depth);
  bool equal_dicts(const doc::Dict& before, const doc::Dict& after, int depth);
  // Stream dictionaries that differ only in how the data is stored, both
  // plain or FlateDecode: the data then compares decoded.
  bool equal_but_encoding(const doc::Dict& before, const doc::Dict& after, int depth);
  bool spend();

  const doc::Document& before_;
  const doc::Document& after_;
  SameNumber same_number_;
  enum class Pair { InProgress, Different };
  std::map<std::pair<std::uint32_t, std::uint32_t>, Pair> pairs_;
  std::size_t budget_;
};

// The value the document holds for a reference; the value itself otherwise.
// Null when the object cannot be read.
doc::Value fetch(const doc::Document& document, const doc::Value& value);
// The value under `key` of `dict`, read through a reference; null when
// either is missing.
doc::Value value_at(const doc::Document& document, const doc::Dict* dict, std::string_view key);
// The document's catalog; null when it cannot be read.
doc::Value catalog_of(const doc::Document& document);
// Appends the references `value` holds, within 64 levels of nesting.
void collect_refs(const doc::Value& value, std::vector<doc::Ref>& out);

}  // namespace kalvex::verify::pdf

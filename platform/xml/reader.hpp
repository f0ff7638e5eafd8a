#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/xml/error.hpp"

namespace kalvex::xml {

// More nested elements than this are refused: every walk over a document read
// here may recurse once per level.
inline constexpr std::size_t kMaxDepth = 256;

struct Attribute {
  std::string name;  // as written, "xmlns" and "xmlns:p" included
  std::string
      value;  // references replaced, white space normalised (a literal TAB, LF or CR is a space)
};

enum class EventKind { StartTag, EmptyTag, EndTag, Text, CData, Pi, Comment };

struct Event {
  EventKind kind;
  std::string name;  // element name as written; a PI's target
  std::vector<Attribute>
      attributes;         // of a tag: namespace declarations first, each kind in document order
  std::string text;       // text, CDATA content, a PI's data, a comment
  std::size_t depth = 0;  // 0 for the root and for what lies beside it
};

// A pull tokenizer over one well-formed XML document in UTF-8 (whatever its
// declaration says). It substitutes only the predefined entities and
// character references, loads nothing (no DTD, entity or network), applies no
// attribute defaults, refuses a document type declaration that declares
// attributes, and keeps its errors to itself.
class Reader {
 public:
  // `bytes` must outlive the reader.
  explicit Reader(ByteView bytes);
  ~Reader();
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;

  // The next event; none at the end of the document. After an error every
  // further call gives that error again.
  Result<std::optional<Event>> next();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvex::xml

#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "platform/xml/error.hpp"

namespace kalvex::xml {

// More nested elements than this are refused: every walk over a document read
// here may recurse once per level.
inline constexpr std::size_t kMaxDepth = 256;

// A name as written, split at its first colon; no colon gives an empty prefix.
struct QName {
  std::string_view prefix;
  std::string_view local;
};

// `xmlns="…"` (empty prefix) or `xmlns:p="…"`; an empty URI undeclares.
struct NamespaceDeclaration {
  std::string_view prefix;
  std::string_view uri;
};

struct Attribute {
  QName name;
  // References replaced, white space normalised: a literal TAB, LF or CR is a
  // space.
  std::string_view value;
};

// What a document holds, handed over in document order. The views last only
// for the call that hands them over.
class Handler {
 public:
  virtual ~Handler() = default;
  // An empty-element tag comes as a start tag and an end tag.
  virtual void start_tag(QName name, std::span<const NamespaceDeclaration> namespaces,
                         std::span<const Attribute> attributes) = 0;
  virtual void end_tag() = 0;
  // Character data between two pieces of markup, references replaced; a
  // comment or processing instruction ends it. Text outside the root element
  // is never handed over.
  virtual void text(std::string_view content) = 0;
  // The content of adjacent CDATA sections.
  virtual void cdata(std::string_view content) = 0;
  virtual void processing_instruction(std::string_view target, std::string_view data) = 0;
};

// Reads one well-formed XML document in UTF-8 (whatever its declaration says)
// into `handler`. It substitutes only the predefined entities and character
// references, loads nothing (no DTD, entity or network), applies no attribute
// defaults, refuses a document type declaration that declares attributes, and
// keeps its errors to itself. The handler may have seen part of a document
// that fails.
Result<void> tokenize(ByteView bytes, Handler& handler);

}  // namespace kalvex::xml

#pragma once

#include <expected>
#include <string>

namespace kalvex::verify::c14n {

enum class ParseErrorKind {
  Malformed,        // the tokenizer refused the document
  TextEntity,       // a reference it does not replace, in text
  AttributeEntity,  // the same in an attribute value
  UnbalancedEnd,
  MultipleRoots,
  NoRoot,
};

struct ParseError {
  ParseErrorKind kind;
  std::string detail;  // the tokenizer's description, where it gave one
};

// "XML parse: …", "text unescape: …", "attr value: …", "unbalanced end tag",
// "multiple root elements", "no root element".
std::string display(const ParseError& e);

template <class T>
using ParseResult = std::expected<T, ParseError>;

}  // namespace kalvex::verify::c14n

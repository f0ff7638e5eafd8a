#pragma once

#include <expected>
#include <string>

namespace kalvex::xml {

enum class ErrorKind {
  Malformed,          // not well-formed, not UTF-8, too deep, or a DTD we refuse
  EntityInText,       // a reference to an entity other than the predefined five, in text
  EntityInAttribute,  // the same in an attribute value
};

struct Error {
  ErrorKind kind;
  std::string text;  // the tokenizer's description, with its line
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::xml

#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kalvex::regex {

enum class ErrorKind {
  Compile,  // the pattern does not compile
  Match,    // matching or replacing failed (limits, memory)
};

struct Error {
  ErrorKind kind;
  std::string text;  // the engine's message, with the pattern offset when compiling
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

// A compiled pattern over UTF-8 text with Unicode semantics: named groups
// ((?P<name>...) or (?<name>...)), inline flags such as (?i), and \b, \w and
// character classes in the Unicode sense. Immutable; safe to share between
// threads.
class Regex {
 public:
  static Result<Regex> compile(std::string_view pattern);

  // Whether the pattern matches anywhere in the text.
  Result<bool> search(std::string_view subject) const;

  // Replaces every non-overlapping match, leftmost first. In the replacement,
  // ${name} (or $name, ${1}) stands for what a group matched and $$ for a
  // dollar sign. The subject must be valid UTF-8.
  Result<std::string> replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  struct Code;
  explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;
};

}  // namespace kalvex::regex

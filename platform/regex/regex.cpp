/*
 * Wraps PCRE2 for searching and replacing in UTF-8 text. compile() turns a pattern into a shared,
 * read-only Code that is freed with its last owner; search() and replace_all() run it against a
 * subject and turn negative PCRE2 results into errors. Match state is created for each call, so
 * nothing in the compiled pattern changes between calls.
 */
#include "platform/regex/regex.hpp"

#include <pcre2.h>

#include <vector>

namespace kalvex::regex {
namespace {

std::string message_of(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// The view need not end in a zero, because the length is passed along with the pointer in every
// call.
PCRE2_SPTR units(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const pcre2_code* code)
      : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
};

}  // namespace

struct Regex::Code {
  pcre2_code* code;
  // Takes ownership of the code; copying is disabled because two owners would free it twice.
  explicit Code(pcre2_code* c) : code(c) {}
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  ~Code() { pcre2_code_free(code); }
};

Result<Regex> Regex::compile(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_UTF makes PCRE2 check pattern and subject as UTF-8, so an invalid subject ends in a
  // Match error rather than in no match. PCRE2_UCP lets classes such as \w and \d follow Unicode
  // properties.
  pcre2_code* code = pcre2_compile(units(pattern), pattern.size(), PCRE2_UTF | PCRE2_UCP, &error,
                                   &offset, nullptr);
  if (code == nullptr) {
    return std::unexpected(
        Error{ErrorKind::Compile, message_of(error) + " at offset " + std::to_string(offset)});
  }
  // JIT makes repeated scrubbing cheap; without it the interpreter is used.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return Regex(std::make_shared<const Code>(code));
}

Result<bool> Regex::search(std::string_view subject) const {
  MatchData match(code_->code);
  if (match.data == nullptr) return std::unexpected(Error{ErrorKind::Match, "out of memory"});
  const int rc =
      pcre2_match(code_->code, units(subject), subject.size(), 0, 0, match.data, nullptr);
  // Finding nothing is also a negative code, so it must be told apart before the general error
  // test.
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::unexpected(Error{ErrorKind::Match, message_of(rc)});
  return true;
}

Result<std::string> Regex::replace_all(std::string_view subject,
                                       std::string_view replacement) const {
  constexpr uint32_t kOptions = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  // A guess that usually spares the second attempt: a subject of 100 bytes gets 214. The added 64
  // gives even an empty subject a real buffer.
  std::vector<PCRE2_UCHAR> out(subject.size() + subject.size() / 2 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Holds the capacity going in; on success PCRE2 replaces it with the result's length without
    // the terminating zero. In the replacement a dollar sign introduces a group reference, so a
    // literal one is written as two.
    PCRE2_SIZE length = out.size();
    const int rc =
        pcre2_substitute(code_->code, units(subject), subject.size(), 0, kOptions, nullptr, nullptr,
                         units(replacement), replacement.size(), out.data(), &length);
    // Zero means nothing matched, and the buffer then holds the subject unchanged.
    if (rc >= 0) return std::string(reinterpret_cast<const char*>(out.data()), length);
    if (rc != PCRE2_ERROR_NOMEMORY) return std::unexpected(Error{ErrorKind::Match, message_of(rc)});
    // The overflow option makes PCRE2 finish counting after running out of room, so the second
    // attempt has the size it asked for.
    out.resize(length);  // the length needed, including the terminating zero
  }
  return std::unexpected(Error{ErrorKind::Match, message_of(PCRE2_ERROR_NOMEMORY)});
}

}  // namespace kalvex::regex

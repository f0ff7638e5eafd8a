#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::worker {

// Longest child output that reaches a log line or an error text.
inline constexpr std::size_t kLoggedOutputCap = 4096;

// Child output made fit for the log: every occurrence of the PIN bytes removed
// (a middleware may echo what it read), invalid UTF-8 replaced, and the text
// cut to kLoggedOutputCap bytes on a character boundary.
std::string scrub_child_output(ByteView output, ByteView pin);

// The signature line of a sign-worker's standard output: the last non-empty
// line, trimmed, made only of Base64 characters; lines split at line feeds, a
// carriage return before one dropped. A view into `output`, so no line
// (which might be an echoed PIN) is copied.
std::optional<std::string_view> last_base64_line(std::string_view output);

}  // namespace kalvex::worker

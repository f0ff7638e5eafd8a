#include "core/bulk/encryption_sniff.hpp"

#include <algorithm>
#include <string_view>

namespace kalvex::bulk::pipeline {
namespace {

constexpr std::string_view kEncrypt = "/Encrypt";

bool is_pdf_space(std::uint8_t b) {
  return b == 0x00 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}
bool is_digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Skips one or more bytes of a class; false when there is none at `at`.
template <class Pred>
bool skip_some(ByteView bytes, std::size_t& at, Pred pred) {
  const std::size_t start = at;
  while (at < bytes.size() && pred(bytes[at])) ++at;
  return at > start;
}

// "<space> digits <space> digits <space> R" from `at` on.
bool reference_follows(ByteView bytes, std::size_t at) {
  return skip_some(bytes, at, is_pdf_space) && skip_some(bytes, at, is_digit) &&
         skip_some(bytes, at, is_pdf_space) && skip_some(bytes, at, is_digit) &&
         skip_some(bytes, at, is_pdf_space) && at < bytes.size() && bytes[at] == 'R';
}

}  // namespace

bool looks_encrypted(ByteView bytes) {
  const std::string_view text = as_text(bytes);
  for (std::size_t at = text.find(kEncrypt); at != std::string_view::npos;
       at = text.find(kEncrypt, at + kEncrypt.size())) {
    if (reference_follows(bytes, at + kEncrypt.size())) return true;
  }
  return false;
}

}  // namespace kalvex::bulk::pipeline

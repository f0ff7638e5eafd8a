/*
 * Finds facts about a PDF by searching its raw bytes, without parsing objects: where the last
 * cross-reference section is, whether it is a classic table, and which signature field numbers are
 * taken. The title functions combine the raw scan with names from the parsed form and pick the
 * next free number. Absent or unreadable numbers come back as none rather than as errors.
 */
#include "core/incremental/scan.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace kalvex::incremental {
namespace {

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::size_t digit_run(ByteView bytes, std::size_t from) {
  std::size_t end = from;
  while (end < bytes.size() && is_digit(bytes[end])) ++end;
  return end - from;
}

// Succeeds only when the whole view is one number that fits: "4294967295" is read, while
// "4294967296" and an empty view give none.
std::optional<std::uint32_t> read_u32(ByteView digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* begin = reinterpret_cast<const char*>(digits.data());
  const auto [end, ec] = std::from_chars(begin, begin + digits.size(), value);
  if (ec != std::errc{} || end != begin + digits.size()) return std::nullopt;
  return value;
}

void keep_largest(std::optional<std::uint32_t>& largest, std::optional<std::uint32_t> n) {
  if (n && (!largest || *n > *largest)) largest = n;
}

}  // namespace

// An empty needle gives none, since find_end then returns an empty range.
std::optional<std::size_t> rfind(ByteView haystack, ByteView needle) {
  if (needle.size() > haystack.size()) return std::nullopt;
  const auto found = std::ranges::find_end(haystack, needle);
  if (found.empty()) return std::nullopt;
  return static_cast<std::size_t>(found.begin() - haystack.begin());
}

// Each incremental update adds its own "startxref", so the last one belongs to the newest section.
// "startxref\n1234\n%%EOF" gives 1234; a value beyond 64 bits gives none.
std::optional<std::uint64_t> prev_startxref(ByteView input) {
  const auto at = rfind(input, as_bytes("startxref"));
  if (!at) return std::nullopt;
  std::size_t pos = *at + 9;
  auto is_space = [](std::uint8_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
  };
  while (pos < input.size() && is_space(input[pos])) ++pos;
  const ByteView digits = input.subspan(pos, digit_run(input, pos));
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* begin = reinterpret_cast<const char*>(digits.data());
  const auto [end, ec] = std::from_chars(begin, begin + digits.size(), value);
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

bool classic_xref_at(ByteView input, std::uint64_t offset) {
  std::size_t pos = offset;
  auto is_space = [](std::uint8_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
  };
  while (pos < input.size() && is_space(input[pos])) ++pos;
  // An offset past the end is clamped, so the subtraction gives 0 instead of wrapping and
  // subspan() is not reached.
  return input.size() - std::min<std::size_t>(pos, input.size()) >= 4 &&
         as_text(input.subspan(pos, 4)) == "xref";
}

RawTitleScan scan_raw_titles(ByteView input) {
  RawTitleScan scan;
  // The whole file is scanned: the library's find (a byte search for the
  // first character, then a compare) runs several times faster here than a
  // Boyer-Moore-Horspool searcher over a large file.
  std::string marker = "/T(";
  marker.append(kFieldPrefix);
  const std::string_view text = as_text(input);
  for (std::size_t hit = text.find(marker); hit != std::string_view::npos;) {
    const std::size_t pos = hit + marker.size();
    const std::size_t run = digit_run(input, pos);
    // The digits need not be followed by ")", so a title ending in "7b" counts as 7. That can only
    // raise the next number, not cause a clash.
    keep_largest(scan.largest, read_u32(input.subspan(pos, run)));
    hit = text.find(marker, pos + run);
  }
  return scan;
}

std::string next_field_title(ByteView input, const std::vector<std::string>& known_titles) {
  return next_field_title(scan_raw_titles(input), known_titles);
}

std::string next_field_title(const RawTitleScan& raw,
                             const std::vector<std::string>& known_titles) {
  std::optional<std::uint32_t> largest = raw.largest;
  for (const std::string& title : known_titles) {
    if (!title.starts_with(kFieldPrefix)) continue;
    const ByteView rest = as_bytes(title).subspan(kFieldPrefix.size());
    // Here the rest of the title must be all digits. A bare prefix passes this test with zero
    // digits, but read_u32() then gives none and it is ignored.
    if (digit_run(rest, 0) == rest.size()) keep_largest(largest, read_u32(rest));
  }
  // Raw 3 and a known title with 5 give 6; no number at all gives 1. Widening to 64 bits first
  // keeps 4294967295 + 1 from wrapping to 0.
  const std::uint64_t next = largest ? std::uint64_t{*largest} + 1 : 1;
  return std::string(kFieldPrefix) + std::to_string(next);
}

}  // namespace kalvex::incremental

/*
 * Finds signature byte ranges by plain text search rather than through PDF objects: each spelling
 * of the key gets its own pass, and the bracketed text is split into pieces and parsed as numbers.
 */
#include "core/verify/pdf/byte_ranges.hpp"

#include <charconv>
#include <optional>

#include "base/utf8.hpp"

namespace kalvex::verify::pdf {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::optional<std::uint64_t> parse_unsigned(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Stopping short of the end rejects "12a", and a value past 64 bits fails with an error code;
  // from_chars accepts no plus sign, hence the strip above.
  if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::array<std::uint64_t, 4>> parse_items(std::string_view items) {
  if (!utf8::is_valid(items)) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  std::size_t pos = items.find_first_not_of(kWhiteSpace);
  while (pos != std::string_view::npos) {
    const std::size_t end = items.find_first_of(kWhiteSpace, pos);
    // For the last piece `end` is npos: substr clamps the length, and the next search from npos
    // finds nothing, which ends the loop.
    const std::string_view piece = items.substr(pos, end - pos);
    if (auto number = parse_unsigned(piece)) numbers.push_back(*number);
    pos = items.find_first_not_of(kWhiteSpace, end);
  }
  // "0 10 x 20 5" passes as {0, 10, 20, 5}, while "0 10 20" does not.
  if (numbers.size() != 4) return std::nullopt;
  return std::array{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void collect(std::string_view file, std::string_view form,
             std::vector<std::array<std::uint64_t, 4>>& out) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = file.find(form, pos);
    if (found == std::string_view::npos) return;
    const std::size_t items = found + form.size();
    const std::size_t close = file.find(']', items);
    if (close == std::string_view::npos) return;
    if (auto range = parse_items(file.substr(items, close - items))) out.push_back(*range);
    pos = close + 1;
  }
}

}  // namespace

std::vector<std::array<std::uint64_t, 4>> find_byteranges(std::string_view file) {
  std::vector<std::array<std::uint64_t, 4>> ranges;
  collect(file, "/ByteRange [", ranges);
  collect(file, "/ByteRange[", ranges);
  return ranges;
}

}  // namespace kalvex::verify::pdf

/*
 * Searches the raw bytes of a file for signature keys without parsing its objects. One loop steps
 * from '/' to '/' and hands a match to a helper, which reads the value and returns where that form
 * may match again. The three resume positions are kept apart, so text inside one form's match can
 * still match another form. The results are numbers and offsets, not views, so they do not depend
 * on bytes the walk has passed.
 */
#include "core/verify/pdf/signature_keys.hpp"

#include <charconv>
#include <optional>

#include "base/mapped_pages.hpp"
#include "base/utf8.hpp"

namespace kalvex::verify::pdf {
namespace {

// The largest position, so `at >= kStopped` fails for a '/' that was found and a stopped form
// stays stopped.
constexpr std::size_t kStopped = std::string_view::npos;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// The length is given because the text begins with a NUL, at which a plain C string would end.
constexpr std::string_view kPdfWhiteSpace{"\0\t\n\f\r ", 6};
constexpr std::string_view kSpacedRange = "/ByteRange [";
constexpr std::string_view kTightRange = "/ByteRange[";
constexpr std::string_view kContents = "/Contents";

// Takes one leading '+'; a minus sign, trailing characters or a number beyond 64 bits gives none.
std::optional<std::uint64_t> parse_unsigned(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) {
    return std::nullopt;
  }
  return value;
}

// Pieces that are not numbers are passed over: "0 840 x 960 240" gives four numbers and is
// accepted, "0 840 960" gives three and is not.
std::optional<std::array<std::uint64_t, 4>> parse_items(std::string_view items) {
  if (!utf8::is_valid(items)) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  std::size_t pos = items.find_first_not_of(kWhiteSpace);
  while (pos != std::string_view::npos) {
    const std::size_t end = items.find_first_of(kWhiteSpace, pos);
    // At the last piece `end` can be npos; `substr` cuts the length to what is left, and the
    // search from npos then ends the loop.
    const std::string_view piece = items.substr(pos, end - pos);
    if (auto number = parse_unsigned(piece)) numbers.push_back(*number);
    pos = items.find_first_not_of(kWhiteSpace, end);
  }
  if (numbers.size() != 4) return std::nullopt;
  return std::array{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// The array whose items start at `items`; returns where the next search for
// the same form resumes: after its ']', or kStopped when none closes it.
std::size_t take_array(std::string_view file, std::size_t items,
                       std::vector<std::array<std::uint64_t, 4>>& out) {
  const std::size_t close = file.find(']', items);
  if (close == std::string_view::npos) return kStopped;
  if (auto range = parse_items(file.substr(items, close - items))) out.push_back(*range);
  return close + 1;
}

// The value after a "/Contents" that ends at `after`, when it is a '<'
// after white space or none; returns where the next search resumes.
std::size_t take_contents(std::string_view file, std::size_t after,
                          std::vector<ContentsWindow>& out) {
  const std::size_t start = file.find_first_not_of(kPdfWhiteSpace, after);
  if (start == std::string_view::npos) return kStopped;
  // Resuming at `start`, not after it, leaves a '/' there open to match: in "/Contents/Contents
  // <00>" the second key is still read.
  if (file[start] != '<') return start;
  const std::size_t end = file.find('>', start);
  if (end == std::string_view::npos) return kStopped;
  out.push_back({start, end});
  return end + 1;
}

}  // namespace

SignatureKeys find_signature_keys(std::string_view file) {
  SignatureKeys keys;
  std::vector<std::array<std::uint64_t, 4>> tight;
  std::size_t spaced_from = 0;
  std::size_t tight_from = 0;
  std::size_t contents_from = 0;
  // A value looks ahead of the walk, never behind it.
  file::ReleaseBehind behind(as_bytes(file));
  for (std::size_t at = file.find('/'); at != std::string_view::npos; at = file.find('/', at + 1)) {
    if (spaced_from == kStopped && tight_from == kStopped && contents_from == kStopped) break;
    behind.passed(at);
    const std::string_view rest = file.substr(at);
    if (rest.starts_with(kSpacedRange)) {
      if (at >= spaced_from)
        spaced_from = take_array(file, at + kSpacedRange.size(), keys.byte_ranges);
    } else if (rest.starts_with(kTightRange)) {
      if (at >= tight_from) tight_from = take_array(file, at + kTightRange.size(), tight);
    } else if (rest.starts_with(kContents)) {
      if (at >= contents_from)
        contents_from = take_contents(file, at + kContents.size(), keys.contents);
    }
  }
  // Arrays in the spaced form come first whatever their place in the file: a tight one at 100
  // follows a spaced one at 500.
  keys.byte_ranges.insert(keys.byte_ranges.end(), tight.begin(), tight.end());
  return keys;
}

std::vector<std::array<std::uint64_t, 4>> find_byteranges(std::string_view file) {
  return find_signature_keys(file).byte_ranges;
}

std::vector<ContentsWindow> contents_windows(std::string_view file) {
  return find_signature_keys(file).contents;
}

}  // namespace kalvex::verify::pdf

#include "core/verify/pdf/signature_keys.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kalvex::verify::pdf {
namespace {

using Range = std::array<std::uint64_t, 4>;

// Exactly four pieces made of digits only, the others dropped: what the
// scan keeps for the pieces the soup below is made of.
std::optional<Range> four_numbers(std::string_view items) {
  std::vector<std::uint64_t> numbers;
  std::size_t pos = items.find_first_not_of(" ");
  while (pos != std::string_view::npos) {
    const std::size_t end = items.find(' ', pos);
    const std::string_view piece = items.substr(pos, end - pos);
    if (piece.find_first_not_of("0123456789") == std::string_view::npos) {
      numbers.push_back(std::stoull(std::string(piece)));
    }
    pos = items.find_first_not_of(" ", end);
  }
  if (numbers.size() != 4) return std::nullopt;
  return Range{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// One form searched on its own, from the end of each array it took.
void searched_alone(std::string_view file, std::string_view form, std::vector<Range>& out) {
  for (std::size_t pos = 0;;) {
    const std::size_t found = file.find(form, pos);
    if (found == std::string_view::npos) return;
    const std::size_t close = file.find(']', found + form.size());
    if (close == std::string_view::npos) return;
    const std::size_t items = found + form.size();
    if (auto range = four_numbers(file.substr(items, close - items))) out.push_back(*range);
    pos = close + 1;
  }
}

// The values searched on their own, from the end of each value taken.
std::vector<std::pair<std::size_t, std::size_t>> values_alone(std::string_view file) {
  std::vector<std::pair<std::size_t, std::size_t>> values;
  for (std::size_t pos = 0;;) {
    const std::size_t found = file.find("/Contents", pos);
    if (found == std::string_view::npos) break;
    const std::size_t start = file.find_first_not_of(" ", found + 9);
    if (start == std::string_view::npos) break;
    if (file[start] != '<') {
      pos = start;
      continue;
    }
    const std::size_t end = file.find('>', start);
    if (end == std::string_view::npos) break;
    values.emplace_back(start, end);
    pos = end + 1;
  }
  return values;
}

// The one walk finds what three searches of their own find, however the
// keys nest in one another's arrays and values.
TEST(FindSignatureKeys, AgreesWithASearchPerKeyOnKeySoup) {
  const std::string_view pieces[] = {"/ByteRange [",
                                     "/ByteRange[",
                                     "/Contents",
                                     "/Contents <",
                                     "/",
                                     "<",
                                     ">",
                                     "[",
                                     "]",
                                     " ",
                                     "7",
                                     "0 1 2 3",
                                     "x"};
  std::mt19937 random(20261227);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 60);
  for (int round = 0; round < 20000; ++round) {
    std::string file;
    for (std::size_t n = length(random); n > 0; --n) file += pieces[pick(random)];
    std::vector<Range> ranges;
    searched_alone(file, "/ByteRange [", ranges);
    searched_alone(file, "/ByteRange[", ranges);
    const SignatureKeys keys = find_signature_keys(file);
    ASSERT_EQ(keys.byte_ranges, ranges) << file;
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (const ContentsWindow& w : keys.contents) values.emplace_back(w.start, w.end);
    ASSERT_EQ(values, values_alone(file)) << file;
  }
}

}  // namespace
}  // namespace kalvex::verify::pdf

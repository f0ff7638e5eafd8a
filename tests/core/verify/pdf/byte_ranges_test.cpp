/*
 * Checks the textual search for /ByteRange arrays: which tokens count as numbers, which arrays are
 * kept, and in what order they are returned.
 */
#include "core/verify/pdf/byte_ranges.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kalvex::verify::pdf {
namespace {

using Range = std::array<std::uint64_t, 4>;

// Tokens that are not unsigned 64-bit numbers are dropped before the count, so a stray word does
// no harm while a negative number leaves three and loses the array.
TEST(FindByteranges, KeepsArraysOfExactlyFourUnsignedNumbers) {
  struct Case {
    std::string name;
    std::string file;
    std::vector<Range> ranges;
  };
  // Results are not in file order: arrays after "/ByteRange [" come before those after
  // "/ByteRange[". Duplicates are kept. The limit is 18446744073709551615; one more is dropped as
  // a token.
  const Case cases[] = {
      {"plain", "/ByteRange [0 100 150 200]", {{0, 100, 150, 200}}},
      {"plus signs and mixed white space",
       "/ByteRange [0\t+100\r\n150  200 ]",
       {{0, 100, 150, 200}}},
      {"a negative piece is dropped, three are left", "/ByteRange [0 100 -5 200]", {}},
      {"a word is dropped, four are left", "/ByteRange [0 x 100 150 200]", {{0, 100, 150, 200}}},
      {"five numbers", "/ByteRange [0 1 2 3 4]", {}},
      {"a number beyond 64 bits is dropped", "/ByteRange [0 1 2 18446744073709551616]", {}},
      {"the largest 64-bit number",
       "/ByteRange [0 1 2 18446744073709551615]",
       {{0, 1, 2, 18446744073709551615u}}},
      {"no closing bracket", "/ByteRange [0 100 150 200", {}},
      {"not UTF-8", "/ByteRange [0 100 150 200 \xff]", {}},
      {"the spaced form first, then the tight one",
       "/ByteRange[1 2 3 4] /ByteRange [5 6 7 8] /ByteRange[9 10 11 12]",
       {{5, 6, 7, 8}, {1, 2, 3, 4}, {9, 10, 11, 12}}},
      {"two spaces are neither form", "/ByteRange  [0 100 150 200]", {}},
      {"the same array twice",
       "/ByteRange [0 1 2 3] /ByteRange [0 1 2 3]",
       {{0, 1, 2, 3}, {0, 1, 2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_byteranges(c.file), c.ranges) << c.name;
}

}  // namespace
}  // namespace kalvex::verify::pdf

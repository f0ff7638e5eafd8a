#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvex::verify::pdf {

// Every "/ByteRange [" array of the file in file order, then every
// "/ByteRange[" array, that holds exactly four unsigned decimal numbers
// (pieces that are not such numbers are dropped before counting). Found with
// the /Contents values in one walk (signature_keys.hpp).
std::vector<std::array<std::uint64_t, 4>> find_byteranges(std::string_view file);

}  // namespace kalvex::verify::pdf

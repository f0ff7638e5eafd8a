#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

// Byte scans over the raw input file.
namespace kalvex::incremental {

inline constexpr std::string_view kFieldPrefix = "Kalvex_Signature_";

std::optional<std::size_t> rfind(ByteView haystack, ByteView needle);

// The offset written after the last "startxref", or none.
std::optional<std::uint64_t> prev_startxref(ByteView input);

// Whether a classic "xref" table starts at `offset` (after white space).
bool classic_xref_at(ByteView input, std::uint64_t offset);

// What the raw bytes hold of field titles: the largest n of
// "/T(Kalvex_Signature_<n>)", if any.
struct RawTitleScan {
  std::optional<std::uint32_t> largest;
};
RawTitleScan scan_raw_titles(ByteView input);

// "Kalvex_Signature_" and one more than the largest number already used,
// seen either in the raw bytes or among `known_titles` (the field names the
// parsed form holds, which also covers fields inside object streams and hex
// strings).
std::string next_field_title(ByteView input, const std::vector<std::string>& known_titles);
// The same with the raw bytes already scanned.
std::string next_field_title(const RawTitleScan& raw, const std::vector<std::string>& known_titles);

}  // namespace kalvex::incremental

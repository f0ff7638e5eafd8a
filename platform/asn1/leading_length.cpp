/*
 * Works out from the header alone how many bytes an element claims, and uses that to cut off what
 * follows it.
 */
#include "platform/asn1/leading_length.hpp"

#include <cstdint>

namespace kalvex::asn1 {

std::optional<std::size_t> leading_tlv_length(ByteView input) {
  if (input.size() < 2) return std::nullopt;
  const std::uint8_t first = input[1];
  if (first < 0x80) return std::size_t{first} + 2;
  const std::size_t count = first & 0x7F;
  if (count == 0 || count > 4 || input.size() < 2 + count) return std::nullopt;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length = (length << 8) | input[2 + i];
  // 30 82 01 00 gives 256 + 2 + 2 = 260.
  return static_cast<std::size_t>(length) + count + 2;
}

ByteView leading_element(ByteView input) {
  const auto total = leading_tlv_length(input);
  // A total equal to the input or past its end leaves the input whole.
  return total && *total < input.size() ? input.first(*total) : input;
}

}  // namespace kalvex::asn1

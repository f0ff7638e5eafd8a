#include "platform/asn1/leading_length.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kalvex::asn1 {
namespace {

TEST(LeadingTlvLength, ReadsDefiniteLengthsWithoutLookingAtTheValue) {
  struct Case {
    std::string name;
    Bytes input;
    std::optional<std::size_t> total;
  };
  const Case cases[] = {
      {"short form", {0x30, 0x03, 0x02, 0x01, 0x05}, 5},
      {"short form, value missing", {0x30, 0x7F}, 0x81},
      {"one length octet", {0x30, 0x81, 0x80}, 0x83},
      {"four length octets", {0x30, 0x84, 0x00, 0x01, 0x00, 0x00}, 0x10006},
      {"padding behind the element", {0x04, 0x01, 0xAA, 0x00, 0x00, 0x00}, 3},
      {"length octets missing", {0x30, 0x82, 0x01}, std::nullopt},
      {"indefinite length", {0x30, 0x80, 0x00, 0x00}, std::nullopt},
      {"five length octets", {0x30, 0x85, 0, 0, 0, 0, 1}, std::nullopt},
      {"one byte", {0x30}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(leading_tlv_length(c.input), c.total) << c.name;
}

}  // namespace
}  // namespace kalvex::asn1

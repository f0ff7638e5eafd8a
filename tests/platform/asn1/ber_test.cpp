/*
 * Checks the conversion of BER into DER and the measuring of a single BER element. A table of hex
 * inputs drives the conversion, with an empty expected result marking input that must be refused
 * with an exact message.
 */
#include "platform/asn1/ber.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/hex.hpp"

namespace kalvex::asn1 {
namespace {

// Dereferences without a check, so the text must be valid hex with no spaces.
Bytes h(std::string_view text) { return *hex::decode(text); }

TEST(BerReader, GivesTheDerFormWithinTheDerBounds) {
  // In the nested case the inner SEQUENCE shrinks to 3003020101, five octets; with the three of
  // 040161 the outer length becomes 8.
  const struct {
    std::string name;
    std::string ber_hex;
    std::string der_hex;  // empty: refused with `error`
    std::string error;
  } cases[] = {
      {"DER stays as it is", "3006020101040161", "3006020101040161", ""},
      {"indefinite lengths, nested", "308030800201010000040161 0000", "3008300302010104016 1", ""},
      {"a long form that is not minimal", "04820002 6162", "04026162", ""},
      {"an OCTET STRING in pieces, one of them in pieces itself",
       "2480 040161 2480 04016204016300 00 0000", "0403616263", ""},
      {"SET members keep their order", "3180 020102 020101 0000", "3106020102020101", ""},
      {"context tags stay constructed", "a080 020105 0000", "a003020105", ""},
      {"no end-of-contents", "30800201 01", "", "missing end-of-contents octets"},
      {"end-of-contents inside a definite length", "30040000 0000", "",
       "misplaced end-of-contents"},
      {"indefinite primitive", "0480 610000", "", "indefinite length on a primitive element"},
      {"a piece of another type", "2480 020101 0000", "", "OCTET STRING piece of another type"},
      {"a BIT STRING in pieces", "2380 03020061 0000", "",
       "constructed string other than OCTET STRING"},
      {"longer than its input", "3080 0405 61 0000", "", "element longer than its input"},
      {"high tag number", "3f2100", "", "high tag numbers are not supported"},
      {"trailing bytes", "3080 0000 00", "", "trailing bytes after element"},
  };
  for (const auto& c : cases) {
    std::string ber = c.ber_hex, der = c.der_hex;
    // Spaces only group octets for the reader and must go before decoding.
    std::erase(ber, ' ');
    std::erase(der, ' ');
    const auto got = ber_to_der(h(ber));
    if (der.empty()) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().text, c.error) << c.name;
    } else {
      ASSERT_TRUE(got) << c.name << ": " << got.error().text;
      EXPECT_EQ(hex::encode(*got), der) << c.name;
    }
  }
}

TEST(BerReader, MeasuresAnElementUpToItsEndOfContentsAndStopsAtTheNestingLimit) {
  // The element is 3080, 020101 and 0000, seven octets; the three zeros behind it are ignored,
  // whereas ber_to_der refuses trailing bytes.
  const Bytes padded = h("30800201010000000000");
  EXPECT_EQ(ber_element_length(padded), 7u);
  Bytes deep;
  // All 100 levels are properly closed, so depth is the only ground for refusal.
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {0x30, 0x80});
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {0x00, 0x00});
  const auto nested = ber_element_length(deep);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().kind, ErrorKind::Unsupported);
  EXPECT_EQ(nested.error().text, "BER nested too deeply");
}

}  // namespace
}  // namespace kalvex::asn1

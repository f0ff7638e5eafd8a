/*
 * Checks the strict DER reader, the writer and the helpers for SET OF, object identifiers and
 * integers, then combines them to build and parse a small certificate. Expected encodings are
 * written as hex, so a change of even one octet shows up. The reading side is held to the same
 * rules as the writing side, with refusals matched by their text in most tables.
 */
#include "platform/asn1/der.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "platform/asn1/certificate.hpp"

namespace kalvex::asn1 {
namespace {

Bytes h(std::string_view text) { return *hex::decode(text); }

// The kind defaults to Malformed, so a row states it only when another is expected.
struct ReadCase {
  std::string_view der_hex;
  std::string_view error;  // empty: accepted
  ErrorKind kind = ErrorKind::Malformed;
};

TEST(DerReader, AcceptsOnlyDefiniteMinimalLengthsWithNothingBehind) {
  // A length of 3 fits the short form, which is why 8103 is refused; 820003 fails for its leading
  // zero octet.
  const ReadCase cases[] = {
      {"0403616263", ""},
      {"04810361626364", "length not in minimal form"},
      {"048200036162", "length has a leading zero octet"},
      {"30800000", "indefinite length is not DER"},
      {"040561", "element longer than its input"},
      {"1f2100", "high tag numbers are not supported", ErrorKind::Unsupported},
      {"04", "truncated element header"},
      {"040100ff", "trailing bytes after element"},
  };
  for (const auto& c : cases) {
    const Bytes der = h(c.der_hex);
    auto element = read_one(der);
    if (c.error.empty()) {
      ASSERT_TRUE(element) << c.der_hex << ": " << element.error().text;
      // Fixed content: a new accepted row must also hold 616263, or this has to change.
      EXPECT_EQ(hex::encode(element->content), "616263");
    } else {
      ASSERT_FALSE(element) << c.der_hex;
      EXPECT_EQ(element.error().text, c.error) << c.der_hex;
      EXPECT_EQ(element.error().kind, c.kind) << c.der_hex;
    }
  }
}

TEST(DerWriter, LongLengthsUseTheFewestOctets) {
  // The header size counts the tag and the length octets. 0x7F is the last length to fit in one
  // octet; 0x80 already needs 81 80.
  auto header = [](std::size_t length, std::size_t header_size) {
    return hex::encode(ByteView(tlv(0x04, Bytes(length))).first(header_size));
  };
  EXPECT_EQ(header(0x7F, 2), "047f");
  EXPECT_EQ(header(0x80, 3), "048180");
  EXPECT_EQ(header(0x1234, 4), "04821234");
  // 70000 is 0x11170, which takes three length octets, and the reader would refuse a form that is
  // not minimal.
  const Bytes long_value = tlv(0x04, Bytes(70000, 0xAB));
  auto back = read_one(long_value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->content.size(), 70000u);
}

TEST(DerSetOf, SortsMembersIntoDerOrderAndRefusesDuplicates) {
  auto set = set_of({h("0403ffffff"), h("0201ff"), h("040100"), h("0402ffff")});
  ASSERT_TRUE(set);
  // Order follows the encoded octets: tag first, then length, then content. The members take
  // 3+3+4+5 octets, hence the length 0f.
  EXPECT_EQ(hex::encode(*set), "310f0201ff0401000402ffff0403ffffff");

  // The equal members are not neighbours in the input, so duplicates must be found wherever they
  // stand.
  auto duplicate = set_of({h("0201ff"), h("040100"), h("0201ff")});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().text, "duplicate SET OF member");

  // Reading checks the same rules.
  for (const auto& [der, error] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"3106020102020101", "SET OF members not in DER order"},
           {"3106020101020101", "duplicate SET OF member"}}) {
    const Bytes bytes = h(der);
    auto members = read_set_of(*read_one(bytes));
    ASSERT_FALSE(members) << der;
    EXPECT_EQ(members.error().text, error);
  }
  const Bytes ordered = h("3106020101020102");
  EXPECT_EQ(read_set_of(*read_one(ordered))->size(), 2u);
}

TEST(DerOid, EncodesAndReadsBackDottedText) {
  auto signed_data = oid("1.2.840.113549.1.7.2");
  ASSERT_TRUE(signed_data);
  EXPECT_EQ(hex::encode(*signed_data), "06092a864886f70d010702");
  // oid_text takes the content alone, so the tag and length octets are skipped.
  EXPECT_EQ(*oid_text(ByteView(*signed_data).subspan(2)), "1.2.840.113549.1.7.2");
  EXPECT_EQ(hex::encode(*oid("2.16.840.1.101.3.4.2.1")), "0609608648016503040201");
  // In turn: a single arc, a first arc above 2, a second arc above 39 under 1, an empty arc and a
  // character that is no digit.
  for (const char* bad : {"1", "3.1", "1.40", "1..2", "1.2a"}) {
    EXPECT_FALSE(oid(bad)) << bad;
  }
  // A leading 80 octet adds only zero bits to the arc, so the same value has a shorter form.
  const Bytes non_minimal = h("8001");
  EXPECT_FALSE(oid_text(non_minimal));
}

TEST(DerInteger, SmallIntegersAreMinimal) {
  EXPECT_EQ(hex::encode(small_integer(1)), "020101");
  EXPECT_EQ(hex::encode(small_integer(0)), "020100");
  // 128 is 0x80, whose top bit would make it negative, so a zero octet goes in front. -129 needs
  // two octets because one reaches only to -128.
  EXPECT_EQ(hex::encode(small_integer(128)), "02020080");
  EXPECT_EQ(hex::encode(small_integer(-1)), "0201ff");
  EXPECT_EQ(hex::encode(small_integer(-129)), "0202ff7f");
}

// A structurally complete certificate with a serial that needs a leading zero.
Bytes certificate(ByteView serial) {
  // Used twice below, since the algorithm inside the signed part and the one beside the signature
  // have to agree.
  const Bytes alg = sequence({*oid("1.2.840.113549.1.1.11"), null_value()});
  const Bytes issuer =
      sequence({tlv(tag::kSet, sequence({*oid("2.5.4.3"), tlv(0x0C, as_bytes("CA"))}))});
  const Bytes subject =
      sequence({tlv(tag::kSet, sequence({*oid("2.5.4.3"), tlv(0x0C, as_bytes("Leaf"))}))});
  const Bytes validity =
      sequence({tlv(0x17, as_bytes("260101000000Z")), tlv(0x17, as_bytes("270101000000Z"))});
  const Bytes spki = sequence(
      {sequence({*oid("1.2.840.113549.1.1.1"), null_value()}), tlv(tag::kBitString, h("0000"))});
  // The version value 2 stands for v3. The serial goes in as raw content, so the caller supplies
  // any leading zero.
  const Bytes tbs = sequence({tlv(tag::context(0), small_integer(2)), tlv(tag::kInteger, serial),
                              alg, issuer, validity, subject, spki});
  return sequence({tbs, alg, tlv(tag::kBitString, h("0000"))});
}

TEST(Certificate, FieldsAreViewsOfTheExactBytes) {
  const Bytes serial = h("00ff01");
  const Bytes cert = certificate(serial);
  auto fields = parse_certificate(cert);
  ASSERT_TRUE(fields) << fields.error().text;
  // The zero octet before ff keeps the serial positive, and parsing must hand it back unstripped.
  EXPECT_EQ(hex::encode(fields->serial_content), "00ff01");
  EXPECT_NE(hex::encode(fields->issuer).find("4341"), std::string::npos);       // "CA"
  EXPECT_NE(hex::encode(fields->subject).find("4c656166"), std::string::npos);  // "Leaf"
  // Unlike the serial, this field includes its own tag and length.
  EXPECT_EQ(fields->spki.front(), tag::kSequence);

  // One octet too many and one too few must both be refused.
  Bytes trailing = cert;
  trailing.push_back(0);
  EXPECT_EQ(parse_certificate(trailing).error().text, "trailing bytes after element");
  EXPECT_FALSE(parse_certificate(ByteView(cert).first(cert.size() - 1)));
}

}  // namespace
}  // namespace kalvex::asn1

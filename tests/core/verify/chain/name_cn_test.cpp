/*
 * Checks which common name name_cn picks from an encoded X.509 Name. The first test assembles
 * Names from raw attributes, which allows string types and malformed values that a certificate
 * tool would not readily produce. The second reads subjects from real certificates, including one
 * that openssl makes on the spot with Turkish letters and a multi-valued RDN.
 */
#include "core/verify/chain/name_cn.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/asn1/certificate.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::verify::chain {
namespace {

constexpr std::string_view kCn = "2.5.4.3";
constexpr std::string_view kO = "2.5.4.10";
constexpr std::uint8_t kBmpString = 0x1E;
constexpr std::uint8_t kTeletexString = 0x14;

// The value is placed under the tag byte for byte, with no conversion or check, so a row can pair
// a string type with content that is invalid for it.
struct Atv {
  std::string_view type;
  std::uint8_t tag;
  std::string value;
};

// A Name of the given RDNs, each a list of attributes kept in the given order.
Bytes name(const std::vector<std::vector<Atv>>& rdns) {
  std::vector<Bytes> sets;
  for (const auto& rdn : rdns) {
    std::vector<Bytes> attributes;
    for (const Atv& a : rdn) {
      attributes.push_back(
          asn1::sequence({*asn1::oid(a.type), asn1::tlv(a.tag, as_bytes(a.value))}));
    }
    // The views point into attributes, which must stay alive and unchanged until this call
    // returns.
    sets.push_back(asn1::constructed(asn1::tag::kSet,
                                     std::vector<ByteView>(attributes.begin(), attributes.end())));
  }
  return asn1::sequence(std::vector<ByteView>(sets.begin(), sets.end()));
}

// Puts a zero byte before each character, the two-byte big-endian form of a BMPString: "Wide"
// becomes 00 57 00 69 00 64 00 65. The braces make a string of two characters, not a count and a
// fill.
std::string bmp(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += std::string{'\0', c};
  return out;
}

TEST(NameCn, TakesTheFirstCommonNameThatReadsAsUtf8OrPrintable) {
  using asn1::tag::kPrintableString;
  using asn1::tag::kUtf8String;
  struct Case {
    std::string name;
    Bytes der;
    std::optional<std::string> cn;
  };
  // An unreadable commonName does not end the search: "a@b" fails because '@' lies outside the
  // PrintableString set, and the next one is taken. An empty commonName does count as found and
  // gives "", not std::nullopt.
  const Case cases[] = {
      {"UTF8String", name({{{kO, kUtf8String, "Org"}}, {{kCn, kUtf8String, "Çağrı Öz"}}}),
       "Çağrı Öz"},
      {"PrintableString", name({{{kCn, kPrintableString, "Test Signer"}}}), "Test Signer"},
      {"the first of two", name({{{kCn, kUtf8String, "first"}}, {{kCn, kUtf8String, "second"}}}),
       "first"},
      {"inside a multi-valued RDN",
       name({{{kO, kUtf8String, "Org"}, {kCn, kPrintableString, "Inner"}}}), "Inner"},
      {"only a BMPString", name({{{kCn, kBmpString, bmp("Wide")}}}), std::nullopt},
      {"a BMPString, then a UTF8String",
       name({{{kCn, kBmpString, bmp("Wide")}}, {{kCn, kUtf8String, "Narrow"}}}), "Narrow"},
      {"a TeletexString is passed over", name({{{kCn, kTeletexString, "T61"}}}), std::nullopt},
      {"a PrintableString with '@' does not read",
       name({{{kCn, kPrintableString, "a@b"}}, {{kCn, kUtf8String, "next"}}}), "next"},
      {"a UTF8String that is not UTF-8", name({{{kCn, kUtf8String, "\xc3\x28"}}}), std::nullopt},
      {"an empty commonName", name({{{kCn, kUtf8String, ""}}}), ""},
      {"no commonName", name({{{kO, kUtf8String, "Org"}}}), std::nullopt},
      {"an empty Name", name({}), std::nullopt},
      {"not a Name", to_bytes("CN=Test"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(name_cn(c.der), c.cn) << c.name;
}

TEST(NameCn, ReadsTheNamesOfOpensslCertificates) {
  const auto dir = testing::temp_dir("verify-chain");
  const auto subject_cn = [](const std::filesystem::path& der_file) {
    const Bytes der = testing::read_file(der_file);
    const auto fields = asn1::parse_certificate(der);
    // An EXPECT because a fatal ASSERT can only be used in functions returning void. After a
    // failure the lambda returns std::nullopt, so the caller's comparison fails too.
    EXPECT_TRUE(fields) << der_file;
    return fields ? name_cn(fields->subject) : std::nullopt;
  };
  EXPECT_EQ(subject_cn(testing::pki_fixtures() / "root.der"), "Kalvex Test Root CA");
  EXPECT_EQ(subject_cn(testing::pki_fixtures() / "signer.der"), "Test Signer");
  const auto turkish = dir / "turkish.der";
  // -utf8 makes openssl read the subject as UTF-8, without which the Turkish letters would be
  // misread. The '+' joins O and OU into one RDN, and -nodes leaves the key unencrypted so that no
  // passphrase is asked for.
  const auto made = testing::run_tool(
      "openssl",
      {"req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
       "-keyout", (dir / "turkish.key").string(), "-utf8", "-multivalue-rdn", "-subj",
       "/C=TR/O=Kurum+OU=Birim/CN=Şule Ilgın Öğüt", "-outform", "DER", "-out", turkish.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(subject_cn(turkish), "Şule Ilgın Öğüt");
}

}  // namespace
}  // namespace kalvex::verify::chain

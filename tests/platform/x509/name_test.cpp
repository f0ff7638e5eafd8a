/*
 * Checks how distinguished names are written as text and how certificates are read. The first
 * tests work on names built by hand; the later ones parse DER files generated into a temporary
 * folder, with the openssl program as a second opinion on the expiry date.
 */
#include "platform/x509/name.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "platform/x509/certificate.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::x509 {
namespace {

// Leaves the attribute's last member, the raw bytes used for hex output, empty.
NameAttribute text(std::string oid, std::string value, StringType type = StringType::Utf8) {
  return {std::move(oid), type, to_bytes(value), {}};
}

// "#" is escaped only in first place and blanks only at the ends; "=" and non-ASCII letters stay,
// and a control character becomes its two hex digits, so a tab gives \09.
TEST(EscapeValue, EscapesSpecialsLeadingAndTrailingBlanksAndControls) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a,b+c\"d\\e<f>g;h", "a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h"},
      {"#lead", "\\#lead"},
      {"mid#dle", "mid#dle"},
      {" both ", "\\ both\\ "},
      {"tab\there", "tab\\09here"},
      {"Ayşe=Yılmaz", "Ayşe=Yılmaz"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_value(std::string(c.in)), c.out) << c.in;
}

TEST(Rfc4514, ReversesRdnsJoinsMultiValuedAndHexesOtherTypes) {
  const Name name{
      {text("2.5.4.6", "TR", StringType::Printable)},
      {text("2.5.4.10", "Kalvex, Test"), text("2.5.4.11", "Unit", StringType::Teletex)},
      {{"2.5.4.3", StringType::Other, to_bytes("x"), {0x1e, 0x02, 0x00, 0x78}}},
      {text("1.2.3.4", "private")},
      {text("2.5.4.5", "12345678901", StringType::Printable)},
  };
  EXPECT_EQ(rfc4514(name),
            "SERIALNUMBER=12345678901,1.2.3.4=#,2.5.4.3=#1e020078,O=Kalvex\\, Test+OU=Unit,C=TR");
}

TEST(Certificate, ReadsNamesAndValidityOfARealCertificate) {
  testing::TempDir dir;
  // 10000 days reach past 2049, where validity is a GeneralizedTime.
  const auto der_path = testing::self_signed_der(
      dir.path(), "c", "/C=TR/O=Kalvex Test+OU=Birim/CN=Ayşe Yılmaz, İmza", 10000);
  const auto der = file::read_all(der_path);
  ASSERT_TRUE(der);
  const auto cert = Certificate::parse(*der);
  ASSERT_TRUE(cert) << cert.error().message;
  // DER sorts the members of a multi-valued RDN: the shorter OU comes first.
  EXPECT_EQ(rfc4514(cert->subject()), "CN=Ayşe Yılmaz\\, İmza,OU=Birim+O=Kalvex Test,C=TR");
  // Holds because the certificate is self-signed.
  EXPECT_EQ(cert->subject(), cert->issuer());
  const auto dates =
      testing::run(testing::openssl(), {"x509", "-inform", "DER", "-in", der_path.string(),
                                        "-noout", "-enddate", "-dateopt", "iso_8601"});
  // Takes the 20 characters after the "=", the length of "2050-01-01 00:00:00Z", which leaves the
  // line end out.
  const auto end = time::parse_rfc3339(dates->out.substr(dates->out.find('=') + 1, 20));
  ASSERT_TRUE(end) << dates->out;
  EXPECT_EQ(cert->not_after(), *end);
  EXPECT_GT(cert->not_after(), cert->not_before());
  EXPECT_GE(time::to_civil(cert->not_after()).year, 2050);
}

TEST(Certificate, RefusesBytesThatAreNotExactlyOneCertificate) {
  EXPECT_FALSE(Certificate::parse(to_bytes("not der")));
  testing::TempDir dir;
  auto der = *file::read_all(testing::self_signed_der(dir.path(), "c", "/CN=x"));
  // One extra byte after an otherwise valid certificate is enough to be refused.
  der.push_back(0);
  const auto trailing = Certificate::parse(der);
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message, "trailing bytes after the certificate");
}

}  // namespace
}  // namespace kalvex::x509

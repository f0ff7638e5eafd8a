/*
 * Checks how a file's first bytes and its text decide its format, and how armoured CMS is turned
 * into DER. Small builders make ContentInfo structures in DER and BER that have the right outer
 * shape and almost no content. The tables put them beside PDF, ZIP, XML and plain text, including
 * files that match several tests at once, where the order of the tests decides.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.hpp"
#include "core/verify/format/detect.hpp"
#include "core/verify/format/pem.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::format {
namespace {

// A ContentInfo of the given type with a small [0] content.
Bytes content_info(std::string_view type) {
  // The OID result is dereferenced unchecked, so `type` must be a valid dotted OID.
  return asn1::sequence(
      {*asn1::oid(type), asn1::tlv(asn1::tag::context(0), asn1::sequence({asn1::null_value()}))});
}

// The same in BER, as streaming signers write it: indefinite lengths.
Bytes ber_content_info(std::string_view type) {
  // 30 80 opens a SEQUENCE of indefinite length, which has to be closed by an end-of-contents pair
  // of zero bytes.
  Bytes ber = {0x30, 0x80};
  const Bytes oid = *asn1::oid(type);
  ber.insert(ber.end(), oid.begin(), oid.end());
  // A0 80 and 30 80 open the [0] and an inner SEQUENCE, and 05 00 is a NULL. The three 00 00 pairs
  // then close the inner SEQUENCE, the [0] and the outer SEQUENCE. With an 11-byte OID the whole
  // is 2 + 11 + 12 = 25 bytes.
  ber.insert(ber.end(), {0xA0, 0x80, 0x30, 0x80, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  return ber;
}

// A SignedData ContentInfo whose content begins with `text`, as an attached
// signature of a PDF does.
Bytes signed_data_holding(std::string_view text) {
  // Only the type and the nesting matter here: the text sits in a bare OCTET STRING and not in a
  // complete SignedData, which is enough to test detection.
  return asn1::sequence(
      {*asn1::oid("1.2.840.113549.1.7.2"),
       asn1::tlv(asn1::tag::context(0), asn1::tlv(asn1::tag::kOctetString, to_bytes(text)))});
}

std::string text_of(const Bytes& bytes) { return std::string(as_text(bytes)); }

// Pins the precedence as well as the single formats. A ZIP local header and a DER SignedData win
// over a PDF header inside them, while a PDF header wins over a ZIP end record.
TEST(DetectFormat, FirstMatchingTestDecides) {
  // The five bytes of "%PDF-" must lie within the first 1024: 1019 + 5 = 1024 just fits, while
  // 1020 + 5 = 1025 in the next string does not.
  const std::string pdf_at_1019 = std::string(1019, 'x') + "%PDF-1.7\n";
  const std::string pdf_at_1020 = std::string(1020, 'x') + "%PDF-1.7\n";
  // Rows with zero bytes give the string length explicitly, as a plain literal would end at the
  // first zero. The cut BER row keeps 21 of 25 bytes and so loses two end markers. The overlong
  // DER row declares 0x1000 = 4096 bytes in a file of six.
  const struct {
    std::string name;
    std::string file;
    DetectedFormat format;
  } cases[] = {
      {"three bytes", "%PD", DetectedFormat::Unknown},
      {"PDF header at the start", "%PDF-1.4\n...", DetectedFormat::Pdf},
      {"PDF header ending at byte 1024", pdf_at_1019, DetectedFormat::Pdf},
      {"PDF header past the first 1024 bytes", pdf_at_1020, DetectedFormat::Unknown},
      {"ZIP local header", std::string("PK\x03\x04", 4) + "rest", DetectedFormat::Zip},
      {"ZIP end record", std::string("PK\x05\x06", 4) + std::string(18, '\0'), DetectedFormat::Zip},
      {"ZIP holding a PDF header early", std::string("PK\x03\x04", 4) + "%PDF-1.7",
       DetectedFormat::Zip},
      {"ZIP end record before a PDF header", std::string("PK\x05\x06", 4) + "%PDF-1.7",
       DetectedFormat::Pdf},
      {"DER SignedData holding a PDF early", text_of(signed_data_holding("%PDF-1.7\n")),
       DetectedFormat::Cms},
      {"CMS armour in the middle of a text", "notes\n-----BEGIN CMS-----\nMAA=\n",
       DetectedFormat::Cms},
      {"PKCS7 armour", "-----BEGIN PKCS7-----\n", DetectedFormat::Cms},
      {"DER SignedData ContentInfo", text_of(content_info("1.2.840.113549.1.7.2")),
       DetectedFormat::Cms},
      {"DER SignedData with bytes behind it",
       text_of(content_info("1.2.840.113549.1.7.2")) + std::string(40, '\0'), DetectedFormat::Cms},
      {"DER ContentInfo of another type", text_of(content_info("1.2.840.113549.1.7.1")),
       DetectedFormat::Unknown},
      {"DER with an indefinite length", std::string("\x30\x80\x06\x00\x00\x00", 6),
       DetectedFormat::Unknown},
      {"BER SignedData ContentInfo",
       text_of(ber_content_info("1.2.840.113549.1.7.2")) + std::string(40, '\0'),
       DetectedFormat::Cms},
      {"BER ContentInfo of another type", text_of(ber_content_info("1.2.840.113549.1.7.1")),
       DetectedFormat::Unknown},
      {"BER SignedData without its end-of-contents",
       text_of(ber_content_info("1.2.840.113549.1.7.2")).substr(0, 21), DetectedFormat::Unknown},
      {"DER longer than the file", std::string("\x30\x82\x10\x00\x06\x09", 6),
       DetectedFormat::Unknown},
      {"XML declaration", "<?xml version=\"1.0\"?><a/>", DetectedFormat::Xml},
      {"XML after a byte-order mark and white space", "\xEF\xBB\xBF \r\n\t<root/>",
       DetectedFormat::Xml},
      {"white space only", "\xEF\xBB\xBF    ", DetectedFormat::Unknown},
      {"a text file", "just some words\n", DetectedFormat::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_format(as_bytes(c.file)), c.format) << c.name;
}

// Input that cannot be decoded comes back unchanged instead of as an error, so callers can pass
// any file through.
TEST(CmsToDer, DecodesArmourWhereverItStartsInUtf8Text) {
  const Bytes der = content_info("1.2.840.113549.1.7.2");
  const std::string armour =
      "-----BEGIN CMS-----\n" + base64::encode(der) + "\n-----END CMS-----\n";
  const std::string long_header = std::string(200, '#') + "\n";
  const struct {
    std::string name;
    std::string file;
    std::optional<Bytes> decoded;  // none: returned as it is
  } cases[] = {
      {"armour alone", armour, der},
      {"CR LF lines and blanks",
       "-----BEGIN PKCS7-----\r\n  " + base64::encode(der) + "  \r\n-----END PKCS7-----\r\n", der},
      {"a header line above the armour", "Subject: signed file\n" + armour, der},
      {"armour after 200 bytes of text", long_header + armour, der},
      {"damaged Base64", "-----BEGIN CMS-----\nMII!\n-----END CMS-----\n", std::nullopt},
      {"not UTF-8", "\xFF\xFE\n" + armour, std::nullopt},
      {"DER", text_of(der), std::nullopt},
  };
  for (const auto& c : cases) {
    // A row without a decoded value expects its own input back. In the row that is not UTF-8 this
    // holds although the armour behind the bad bytes is sound.
    EXPECT_EQ(cms_to_der(as_bytes(c.file)), c.decoded.value_or(to_bytes(c.file))) << c.name;
  }
}

}  // namespace
}  // namespace kalvex::verify::format

/*
 * Rewrites CMS signatures into forms that other software may produce, and puts them into signed
 * PDFs. One path re-encodes DER as BER with indefinite lengths, another adds a signed attribute
 * and signs again, and the last swaps the signature inside a PDF without moving a byte around it.
 * Parts that a signature covers are either kept byte for byte or signed anew. The inputs have to
 * be well-formed, because the parsed elements are used directly.
 */
#include "tests/support/foreign_cms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <string_view>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/timestamp_tokens.hpp"

namespace kalvex::testing {
namespace {

constexpr std::size_t kPieceSize = 32;

// SEQUENCE { SEQUENCE { [0] { INTEGER } ...: a certificate's TBS with its version.
bool is_certificate(const asn1::Element& element) {
  if (element.tag != asn1::tag::kSequence) return false;
  const auto tbs = asn1::read_prefix(element.content);
  // A0 03 02 01 reads as [0] of three bytes holding an INTEGER of one byte, whose value is not
  // looked at.
  return tbs && tbs->tag == asn1::tag::kSequence && tbs->content.size() > 4 &&
         std::ranges::equal(tbs->content.first(4),
                            std::array<std::uint8_t, 4>{0xA0, 0x03, 0x02, 0x01});
}

// [0] { SEQUENCE { OID 1.2.840.113549.1.9.n ...: a SignerInfo's signed
// attributes, whose DER encoding is what the signature covers.
bool is_signed_attributes(const asn1::Element& element) {
  // 06 09 starts an OID of nine bytes, of which eight are compared here. The content must be
  // longer than this prefix so that the last byte, the n, is there too.
  constexpr std::array<std::uint8_t, 10> kPkcs9 = {0x06, 0x09, 0x2A, 0x86, 0x48,
                                                   0x86, 0xF7, 0x0D, 0x01, 0x09};
  if (element.tag != asn1::tag::context(0)) return false;
  const auto first = asn1::read_prefix(element.content);
  return first && first->tag == asn1::tag::kSequence && first->content.size() > kPkcs9.size() &&
         std::ranges::equal(first->content.first(kPkcs9.size()), kPkcs9);
}

void append_ber(Bytes& out, const asn1::Element& element) {
  const bool constructed = (element.tag & 0x20) != 0;
  // Certificates and signed attributes are copied whole, because their signatures cover the DER
  // encoding and new length bytes would break that match.
  if (!constructed || is_certificate(element) || is_signed_attributes(element)) {
    if (element.tag != asn1::tag::kOctetString || element.content.size() <= kPieceSize) {
      out.insert(out.end(), element.whole.begin(), element.whole.end());
      return;
    }
    // A long OCTET STRING becomes a constructed one (24) of indefinite length (80), made of pieces
    // and closed by 00 00. With pieces of 32, a value of 70 bytes is split into 32, 32 and 6.
    out.insert(out.end(), {0x24, 0x80});
    for (std::size_t at = 0; at < element.content.size(); at += kPieceSize) {
      asn1::append_tlv(
          out, asn1::tag::kOctetString,
          element.content.subspan(at, std::min(kPieceSize, element.content.size() - at)));
    }
    out.insert(out.end(), {0x00, 0x00});
    return;
  }
  // The tag stays as it was and only the length becomes indefinite, so the members can grow
  // without a length to correct.
  out.insert(out.end(), {element.tag, 0x80});
  asn1::Reader members(element.content);
  while (!members.at_end()) append_ber(out, *members.next());
  out.insert(out.end(), {0x00, 0x00});
}

// The last match belongs to the newest revision, since incremental updates are appended to a PDF.
std::size_t last_of(std::string_view text, std::string_view part) {
  const std::size_t at = text.rfind(part);
  EXPECT_NE(at, std::string_view::npos) << part;
  return at;
}

}  // namespace

Bytes ber_reencoded(ByteView der) {
  Bytes out;
  append_ber(out, *asn1::read_prefix(der));
  return out;
}

// Unpacks the CMS down to the first SignerInfo, changes it and wraps each layer again from the
// inside out. That SignerInfo must have signed attributes, which puts them at index 3 and the
// signature at index 5. The key has to belong to the signer's certificate for the result to
// verify. File names in the work folder are fixed, so a later call overwrites them.
Bytes with_signed_attribute(const Bytes& cms, const Bytes& attribute,
                            const std::filesystem::path& key, const std::filesystem::path& work) {
  const auto content_info = der_members(asn1::read_prefix(cms)->content);
  const auto signed_data = asn1::read_one(asn1::read_one(content_info[1])->content);
  std::vector<Bytes> fields = der_members(signed_data->content);
  std::vector<Bytes> signer_infos = der_members(asn1::read_one(fields.back())->content);
  std::vector<Bytes> info = der_members(asn1::read_one(signer_infos.at(0))->content);
  std::vector<Bytes> attributes = der_members(asn1::read_one(info.at(3))->content);
  attributes.push_back(attribute);
  // The signature is made over the attributes encoded as a SET OF, while the SignerInfo stores the
  // same content under the tag [0]. That is why the tag is swapped only after signing.
  const Bytes attrs = *asn1::set_of(std::move(attributes));
  EXPECT_TRUE(file::write_all(work / "signed-attrs", attrs));
  const auto signed_again =
      run_tool("openssl", {"dgst", "-sha256", "-sign", key.string(), "-out",
                           (work / "signature").string(), (work / "signed-attrs").string()});
  EXPECT_EQ(signed_again.code, 0) << signed_again.err;
  info[3] = asn1::tlv(asn1::tag::context(0), asn1::read_one(attrs)->content);
  info[5] = asn1::octet_string(read_file(work / "signature"));
  signer_infos[0] = asn1::sequence(std::vector<ByteView>(info.begin(), info.end()));
  fields.back() = *asn1::set_of(std::move(signer_infos));
  const Bytes rebuilt = asn1::sequence(std::vector<ByteView>(fields.begin(), fields.end()));
  return asn1::sequence({content_info[0], asn1::tlv(asn1::tag::context(0), rebuilt)});
}

Bytes with_signature_replaced(ByteView pdf, const std::function<Bytes(ByteView)>& sign,
                              bool legacy) {
  Bytes out(pdf.begin(), pdf.end());
  std::string_view text = as_text(out);
  // The name is changed before the covered bytes are collected, because it lies inside the signed
  // range. Both names are 20 characters long, so no offset in the file moves.
  if (legacy) {
    constexpr std::string_view kLegacy = "/adbe.pkcs7.detached";
    const std::size_t at = last_of(text, "/ETSI.CAdES.detached");
    std::copy(kLegacy.begin(), kLegacy.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // 12 is the length of "/ByteRange [", so the position is that of the first number.
  const std::size_t range = last_of(text, "/ByteRange [") + 12;
  std::istringstream numbers{std::string(text.substr(range, text.find(']', range) - range))};
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  numbers >> a >> b >> c >> d;
  // The signature covers a to a+b and c to c+d; the gap between them is the /Contents value with
  // its angle brackets.
  Bytes covered(out.begin() + static_cast<std::ptrdiff_t>(a),
                out.begin() + static_cast<std::ptrdiff_t>(a + b));
  covered.insert(covered.end(), out.begin() + static_cast<std::ptrdiff_t>(c),
                 out.begin() + static_cast<std::ptrdiff_t>(c + d));
  const std::string signature = hex::encode_upper(sign(covered));
  // Takes the two brackets off the gap. With a=0, b=100 and c=120, the gap is bytes 100 to 119 and
  // 18 digits fit, from byte 101 to 118.
  const std::size_t digits = c - 1 - (a + b) - 1;
  EXPECT_LE(signature.size(), digits) << "the signature does not fit the /Contents value";
  // Zeros fill the unused digits, so the value keeps its length and the byte range stays true: a
  // signature of 5 bytes gives 10 digits and, with room for 18, 8 zeros.
  std::string value = signature + std::string(digits - std::min(digits, signature.size()), '0');
  std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(a + b + 1));
  return out;
}

}  // namespace kalvex::testing

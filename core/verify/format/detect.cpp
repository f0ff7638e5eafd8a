#include "core/verify/format/detect.hpp"

#include <algorithm>
#include <string_view>

#include "platform/asn1/ber.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/leading_length.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::format {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool has_pdf_header(std::string_view file) { return contains(file.substr(0, 1024), "%PDF-"); }

bool has_zip_signature(std::string_view file) {
  return file.starts_with("PK\x03\x04") || file.starts_with("PK\x05\x06");
}

// ContentInfo { id-signedData, [0] content }, filling `der`.
bool is_signed_data_content_info(ByteView der) {
  const auto content_info = asn1::read_one(der);
  if (!content_info) return false;
  asn1::Reader fields(content_info->content);
  const auto type = fields.next(asn1::tag::kOid);
  return type && asn1::oid_is(type->content, asn1::oids::kSignedData) &&
         fields.next(asn1::tag::context(0)) && fields.at_end();
}

// A leading SignedData ContentInfo that fits the file: of definite length,
// or in BER (as a CMS may be) read in its DER form.
bool starts_with_signed_data(ByteView file) {
  if (file.empty() || file[0] != asn1::tag::kSequence) return false;
  if (const auto total = asn1::leading_tlv_length(file)) {
    return *total <= file.size() && is_signed_data_content_info(file.first(*total));
  }
  const auto total = asn1::ber_element_length(file);
  if (!total) return false;
  const auto der = asn1::ber_to_der(file.first(*total));
  return der && is_signed_data_content_info(*der);
}

bool looks_like_xml(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  const std::size_t start = file.find_first_not_of("\t\n\r ");
  return start != std::string_view::npos && file[start] == '<';
}

}  // namespace

bool is_pem_pkcs7(ByteView bytes) {
  const std::string_view text = as_text(bytes);
  return contains(text, "-----BEGIN PKCS7-----") || contains(text, "-----BEGIN CMS-----");
}

DetectedFormat detect_format(ByteView file) {
  const std::string_view text = as_text(file);
  if (file.size() < 4) return DetectedFormat::Unknown;
  // A signature or a container that holds a PDF puts "%PDF-" near its
  // start: what begins the file decides first.
  if (starts_with_signed_data(file)) return DetectedFormat::Cms;
  if (text.starts_with("PK\x03\x04")) return DetectedFormat::Zip;
  if (has_pdf_header(text)) return DetectedFormat::Pdf;
  if (has_zip_signature(text)) return DetectedFormat::Zip;
  if (is_pem_pkcs7(file)) return DetectedFormat::Cms;
  return looks_like_xml(text) ? DetectedFormat::Xml : DetectedFormat::Unknown;
}

}  // namespace kalvex::verify::format

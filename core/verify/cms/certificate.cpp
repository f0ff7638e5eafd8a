/*
 * Copies a certificate's DER into shared storage before parsing, because the parsed fields are
 * views into those bytes.
 */
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::cms {

asn1::Result<Certificate> Certificate::parse(ByteView der) {
  auto owned = std::make_shared<const Bytes>(der.begin(), der.end());
  auto fields = asn1::parse_certificate(*owned);
  if (!fields) return std::unexpected(fields.error());
  return Certificate(std::move(owned), *fields);
}

}  // namespace kalvex::verify::cms

#pragma once

#include <memory>

#include "base/bytes.hpp"
#include "platform/asn1/certificate.hpp"

namespace kalvex::verify::cms {

// An X.509 certificate that owns its DER; the fields are views into it and
// stay valid in every copy.
class Certificate {
 public:
  static asn1::Result<Certificate> parse(ByteView der);

  ByteView der() const { return *der_; }
  const asn1::CertificateFields& fields() const { return fields_; }

 private:
  Certificate(std::shared_ptr<const Bytes> der, asn1::CertificateFields fields)
      : der_(std::move(der)), fields_(fields) {}

  std::shared_ptr<const Bytes> der_;
  asn1::CertificateFields fields_;
};

}  // namespace kalvex::verify::cms

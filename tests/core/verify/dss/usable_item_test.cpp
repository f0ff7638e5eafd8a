#include <gtest/gtest.h>

#include <string>

#include "base/hex.hpp"
#include "core/verify/dss/dss_material.hpp"

namespace kalvex::verify::dss {
namespace {

// A stand-in certificate and a CRL that the shape checks accept.
Bytes certificate_like() {
  const std::string_view hex =
      "302b"                                // Certificate
      "3024"                                // TBSCertificate
      "020101"                              // serialNumber
      "3000"                                // signature
      "300f310d300b06035504030c0474657374"  // issuer CN=test
      "3000"                                // validity
      "3000"                                // subject
      "30083003060100030100"                // subjectPublicKeyInfo
      "3000"                                // signatureAlgorithm
      "030100";                             // signature
  return *hex::decode(hex);
}

TEST(HasUsableItem, DecodesEachListAsWhatItPromises) {
  const Bytes cert = certificate_like();
  // CertificateList: tbsCertList { signature, issuer, thisUpdate }, algorithm, signature.
  const Bytes crl = {0x30, 0x1A, 0x30, 0x13, 0x30, 0x00, 0x30, 0x00, 0x17, 0x0D,
                     '2',  '4',  '0',  '1',  '0',  '1',  '0',  '0',  '0',  '0',
                     '0',  '0',  'Z',  0x30, 0x00, 0x03, 0x01, 0x00};
  // OCSPResponse with status unauthorized (6), without responseBytes.
  const Bytes ocsp = {0x30, 0x03, 0x0A, 0x01, 0x06};
  // BasicOCSPResponse: tbsResponseData, signatureAlgorithm, signature.
  const Bytes basic_ocsp = {0x30, 0x07, 0x30, 0x00, 0x30, 0x00, 0x03, 0x01, 0x00};
  struct Case {
    std::string name;
    DssMaterial dss;
    bool usable;
  };
  const Case cases[] = {
      {"certificate", {{cert}, {}, {}}, true},
      {"CRL", {{}, {crl}, {}}, true},
      {"OCSP response", {{}, {}, {ocsp}}, true},
      {"bare BasicOCSPResponse", {{}, {}, {basic_ocsp}}, true},
      {"a CRL in the certificate list", {{crl}, {}, {}}, false},
      {"a truncated certificate", {{Bytes(cert.begin(), cert.end() - 1)}, {}, {}}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_usable_item(c.dss), c.usable) << c.name;
}

}  // namespace
}  // namespace kalvex::verify::dss

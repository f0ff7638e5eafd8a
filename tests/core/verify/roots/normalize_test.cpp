/*
 * Runs normalize_to_der over a table of PEM, DER and malformed inputs. Comparing the whole
 * optional keeps two outcomes apart: nullopt means the input was refused, while an empty Bytes
 * means it was accepted but yielded no data.
 */
#include "core/verify/roots/normalize.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/base64.hpp"

namespace kalvex::verify::roots {
namespace {

// Stands in for a certificate: normalize_to_der does not look inside.
const Bytes kDer = {0x30, 0x82, 0x01, 0x0a, 0x02, 0x01, 0x05, 0xff, 0x00, 0x10, 0x20, 0x30, 0x40};
// Differs from kDer so that the case with two blocks shows which one was returned.
const Bytes kOtherDer = {0x30, 0x03, 0x02, 0x01, 0x07};

// Breaks the Base64 after eight characters, so the reader has to join lines. The input must encode
// to at least eight, or substr throws; kOtherDer gives exactly eight and so an empty second line.
std::string pem(const Bytes& der, std::string_view eol = "\n") {
  const std::string b64 = base64::encode(der);
  return "-----BEGIN CERTIFICATE-----" + std::string(eol) + b64.substr(0, 8) + std::string(eol) +
         b64.substr(8) + std::string(eol) + "-----END CERTIFICATE-----" + std::string(eol);
}

TEST(NormalizeToDer, ReadsTheFirstPemBlockAndPassesOtherInputThrough) {
  struct Case {
    std::string name;
    std::string input;
    std::optional<Bytes> der;
  };
  const std::string b64 = base64::encode(kDer);
  // Ten bytes is the limit for PEM detection: "-----BEGIN" counts as PEM without a block and gives
  // empty output, while "-----BEGI" passes through unchanged.
  const Case cases[] = {
      {"LF lines", pem(kDer), kDer},
      {"CRLF lines", pem(kDer, "\r\n"), kDer},
      {"lines with blanks around",
       "-----BEGIN X509 CRL-----\n  " + b64 + " \t\n-----END X509 CRL-----", kDer},
      {"no END line", "-----BEGIN CERTIFICATE-----\n" + b64, kDer},
      {"text before the block", "Bag Attributes\nsubject=/CN=x\n" + pem(kDer), kDer},
      {"two blocks", pem(kDer) + pem(kOtherDer), kDer},
      {"BEGIN only inside a line", "junk -----BEGIN CERTIFICATE----- junk\n" + b64 + "\n", Bytes{}},
      {"bad Base64", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n",
       std::nullopt},
      {"unpadded Base64", "-----BEGIN CERTIFICATE-----\nMAMCAQc\n-----END CERTIFICATE-----\n",
       std::nullopt},
      {"PEM that is not UTF-8", pem(kDer) + "\xff\xfe", std::nullopt},
      {"DER unchanged", std::string(as_text(kDer)), kDer},
      {"DER with trailing bytes unchanged", std::string(as_text(kDer)) + "tail",
       to_bytes(std::string(as_text(kDer)) + "tail")},
      {"short text starting like PEM", "-----BEGIN", Bytes{}},
      {"shorter than ten bytes", "-----BEGI", to_bytes("-----BEGI")},
      {"empty", "", Bytes{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_to_der(as_bytes(c.input)), c.der) << c.name;
  }
}

}  // namespace
}  // namespace kalvex::verify::roots

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "tests/support/fixtures.hpp"

// What independent tools make of a signed PDF: pdfsig, qpdf and openssl ts.
namespace kalvex::testing::signed_pdf {

// A make-pki.sh folder: root.pem is trusted, chain.pem offers the rest.
struct Pki {
  std::filesystem::path dir;
};

// pdfsig's report on `pdf`, with an NSS database in `work` that trusts the
// PKI's root and knows its intermediate. pdfsig checks revocation online,
// so the PKI's OCSP responder must be running.
ToolResult pdfsig(const std::filesystem::path& pdf, const Pki& pki,
                  const std::filesystem::path& work);

// qpdf --check of the file.
ToolResult qpdf_check(const std::filesystem::path& pdf);

// Expects qpdf --check to find the file clean and pdfsig (as above) to find
// its signature valid and its certificate trusted.
void expect_checkers_accept(const std::filesystem::path& pdf, const Pki& pki,
                            const std::filesystem::path& work);

// One signature of a file: its /Contents DER, whether it is a document
// timestamp, and the bytes its byte range signs, joined.
struct FoundSignature {
  Bytes cms;
  bool doc_timestamp = false;
  Bytes signed_bytes;
};
std::vector<FoundSignature> signatures_of(const Bytes& pdf);

// openssl ts -verify of the signature timestamp of the CMS's first signer
// over that signer's signature value, trusting the PKI. A CMS without one
// gives a failed result saying so.
ToolResult verify_signature_timestamp(const Bytes& cms, const Pki& pki,
                                      const std::filesystem::path& work);
// openssl ts -verify of a document timestamp token over the bytes it signs.
ToolResult verify_document_timestamp(const FoundSignature& timestamp, const Pki& pki,
                                     const std::filesystem::path& work);

// openssl's verdict line for a token it accepted.
inline bool accepted(const ToolResult& r) {
  return r.code == 0 && r.out.find("Verification: OK") != std::string::npos;
}

}  // namespace kalvex::testing::signed_pdf

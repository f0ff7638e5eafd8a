#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::testing {

// How `openssl ts -reply` makes a token.
struct TokenOptions {
  std::string imprint_digest = "sha256";  // of the query: sha256, sha1, ...
  // The ESS certificate id: "sha256" writes signing-certificate-v2; empty
  // leaves openssl's default (a SHA-1 signing-certificate).
  std::string ess_cert_id_alg = "sha256";
  bool with_signer_certificate = true;  // the query asks for the certificate
};

// A timestamp token (DER ContentInfo) over `data`, signed by the tsa
// certificate of the PKI folder `pki` with its chain; scratch files go to
// `work`. A failure fails the running test and gives an empty token.
Bytes timestamp_token(const std::filesystem::path& pki, const std::filesystem::path& work,
                      ByteView data, const TokenOptions& options = {});

// The elements of a constructed value's content, each whole.
std::vector<Bytes> der_members(ByteView content);

// The id-aa-signatureTimeStampToken attribute holding the tokens.
Bytes timestamp_attribute(std::vector<Bytes> tokens);

// The CMS with `attributes` as the unsigned attributes of SignerInfo
// `index` (any it had are replaced).
Bytes with_unsigned_attrs(const Bytes& cms, std::vector<Bytes> attributes, std::size_t index = 0);

}  // namespace kalvex::testing

#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "tests/support/fixtures.hpp"

// XML signatures made by the independent signing tool (xmlsec1) from
// templates built here, and its own verdict on them.
namespace kalvex::testing::xmlsig {

inline constexpr std::string_view kDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kXades = "http://uri.etsi.org/01903/v1.3.2#";
inline constexpr std::string_view kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr std::string_view kIncC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kEnveloped =
    "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
inline constexpr std::string_view kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr std::string_view kSha384 = "http://www.w3.org/2001/04/xmldsig-more#sha384";
inline constexpr std::string_view kSha512 = "http://www.w3.org/2001/04/xmlenc#sha512";
inline constexpr std::string_view kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr std::string_view kRsaSha384 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384";
inline constexpr std::string_view kRsaSha512 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
inline constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr std::string_view kEcdsaSha256 =
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
inline constexpr std::string_view kEcdsaSha384 =
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384";
inline constexpr std::string_view kSignedPropertiesType =
    "http://uri.etsi.org/01903#SignedProperties";

struct Reference {
  std::string uri;
  std::vector<std::string> transforms;
  std::string type;  // none when empty
  std::string digest{kSha256};
};

// A ds:Signature to be filled in by the signing tool: empty DigestValues,
// SignatureValue and X509Data.
struct Template {
  std::string id;  // the Signature's Id; none when empty
  std::string c14n{kExcC14n};
  std::string method{kRsaSha256};
  std::vector<Reference> references;
  std::string objects;  // ds:Object elements, written after KeyInfo
};

std::string signature_template(const Template& t);

// A ds:Object with XAdES QualifyingProperties targeting `signature_id`,
// SignedProperties `properties_id` holding a SigningTime and a
// SigningCertificateV2 (or SigningCertificate) whose CertDigest is the
// `digest` of `cert_der`.
std::string xades_object(std::string_view signature_id, std::string_view properties_id,
                         ByteView cert_der, bool v2 = true, std::string_view digest = kSha256,
                         std::string_view signing_time = "2026-01-02T03:04:05Z");

struct Signer {
  std::filesystem::path key;                 // PEM
  std::vector<std::filesystem::path> certs;  // PEM, the signer's first; all go into KeyInfo
};

// The test PKI's signers: RSA under the intermediate (with the intermediate
// after it), P-256 and P-384.
Signer rsa_signer();
Signer p256_signer();
Signer p384_signer();

// Signs `document` (holding one or more templates) in `dir`, where detached
// references resolve; the error holds the tool's output.
// `extra` goes to the tool as given (--node-id to pick one of several).
std::expected<std::string, std::string> sign(const std::filesystem::path& dir,
                                             std::string_view document, const Signer& signer,
                                             const std::vector<std::string>& extra = {});

// The tool's verdict on a signed document, trusting `roots` (PEM).
ToolResult verify(const std::filesystem::path& dir, std::string_view document,
                  const std::vector<std::filesystem::path>& roots,
                  const std::vector<std::string>& extra = {});

// The canonical SignedInfo the tool signed, from its --store-signatures output.
std::string presigned_signed_info(const std::string& tool_output);

// A document the tool signed in `dir` (where its detached references
// resolve), with the attribute URI="`uri`" dropped from its Reference, as for
// content the application knows: the tool's canonical SignedInfo less the
// attribute signed again with openssl by the RSA `signer`. The tool cannot
// sign a Reference without a URI itself.
std::expected<std::string, std::string> without_reference_uri(const std::filesystem::path& dir,
                                                              const std::string& document,
                                                              std::string_view uri,
                                                              const Signer& signer);

}  // namespace kalvex::testing::xmlsig

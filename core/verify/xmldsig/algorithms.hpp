#pragma once

#include <optional>
#include <string_view>

#include "core/verify/cms/digest_alg.hpp"

namespace kalvex::verify::xmldsig {

inline constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kAsicNamespacePrefix = "http://uri.etsi.org/02918/";

inline constexpr std::string_view kInclusiveC14n =
    "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kExclusiveC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr std::string_view kEnvelopedSignature =
    "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

bool is_xades_namespace(std::string_view uri);

// The DigestMethods accepted: SHA-256, SHA-384 and SHA-512.
std::optional<cms::DigestAlg> digest_method(std::string_view uri);

enum class KeyType { Rsa, Ecdsa };

struct SignatureMethod {
  KeyType key;
  cms::DigestAlg digest;
};

// RSA PKCS#1 v1.5 and ECDSA, each with SHA-256, SHA-384 or SHA-512.
std::optional<SignatureMethod> signature_method(std::string_view uri);

}  // namespace kalvex::verify::xmldsig

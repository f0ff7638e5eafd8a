#pragma once

#include <cstdint>
#include <optional>

#include "core/verify/cms/digest_alg.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/raw_key.hpp"

namespace kalvex::verify::cms {

// RSASSA-PSS parameters as stored: four optional explicitly tagged elements,
// no defaults filled in.
struct RsaPssParams {
  std::optional<asn1::Element> hash_algorithm;      // [0] AlgorithmIdentifier
  std::optional<asn1::Element> mask_gen_algorithm;  // [1] AlgorithmIdentifier
  std::optional<std::uint16_t> salt_length;         // [2]
  std::optional<std::uint16_t> trailer_field;       // [3]
};

// The parameters element of an RSASSA-PSS AlgorithmIdentifier.
std::optional<RsaPssParams> read_pss_params(const asn1::Element& parameters);

// An AlgorithmIdentifier (whole element): its OID's content octets and its
// optional parameters.
struct AlgorithmParts {
  ByteView oid;
  std::optional<asn1::Element> parameters;
};
std::optional<AlgorithmParts> read_algorithm_identifier(ByteView whole);

enum class PssSupportKind { ExplicitSalt, OmittedSalt, Unsupported };
struct PssSupport {
  PssSupportKind kind = PssSupportKind::Unsupported;
  std::uint16_t salt_length = 0;  // ExplicitSalt
};

// Whether an RSASSA-PSS AlgorithmIdentifier (whole element) uses `digest` for
// the hash and MGF1 with the trailer field absent or 1.
PssSupport pss_support(ByteView signature_algorithm, DigestAlg digest);

bool pss_verify(const crypto::RsaPublicKey& key, DigestAlg digest, std::size_t salt_length,
                ByteView hashed_message, ByteView signature);

// A PSS check by its support: the explicit salt, or the salt lengths digest
// length, 20 and 0 in order when it was left out. None when unsupported.
std::optional<bool> pss_verify_as_supported(const PssSupport& support,
                                            const crypto::RsaPublicKey& key, DigestAlg digest,
                                            ByteView hashed_message, ByteView signature);

}  // namespace kalvex::verify::cms

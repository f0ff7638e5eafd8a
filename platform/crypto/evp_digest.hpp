#pragma once

#include <openssl/evp.h>

#include "platform/crypto/digest.hpp"

// Internal to platform/crypto: the library's digest for one of ours.
namespace kalvex::crypto {

const EVP_MD* evp_digest(DigestAlgorithm algorithm);

}  // namespace kalvex::crypto

/*
 * Builds OpenSSL keys from separate numbers or points and verifies signatures with them. rsa_key
 * and ec_key collect the parts in a parameter builder, and key_from turns them into a key. The
 * public functions then set up a context and, except for Ed25519, finish in verifies. Keys are
 * rebuilt on each call, and errors are fixed texts that carry no library detail.
 */
#include "platform/crypto/raw_key.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

#include "platform/crypto/evp_digest.hpp"

namespace kalvex::crypto {
namespace {

// The free function is part of the type, so each smart pointer stays the size of a plain one and
// cannot be given the wrong function at run time.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using BuildPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;

std::unexpected<std::string> failure(const char* what) {
  // Leaves no entries behind that unrelated code on this thread could take for its own.
  ERR_clear_error();
  return std::unexpected(std::string(what));
}

std::expected<KeyPtr, std::string> key_from(const char* type, OSSL_PARAM_BLD* build) {
  // The builder holds pointers to some pushed values and copies them only here, so what the caller
  // pushed must still be alive at this call.
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build));
  CtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* key = nullptr;
  // Both allocations are tested first, because the later calls in this chain use them.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    return failure("public key refused");
  }
  // The library hands over ownership through the raw pointer, and the smart pointer takes it on
  // here.
  return KeyPtr(key);
}

std::expected<KeyPtr, std::string> rsa_key(const RsaPublicKey& key) {
  // Reads big-endian unsigned bytes, so leading zeros do not change the number: the exponent 01 00
  // 01 is 65537.
  BnPtr n(BN_bin2bn(key.modulus.data(), static_cast<int>(key.modulus.size()), nullptr));
  BnPtr e(BN_bin2bn(key.exponent.data(), static_cast<int>(key.exponent.size()), nullptr));
  BuildPtr build(OSSL_PARAM_BLD_new());
  // n and e are locals of this function and so outlive the builder's use of them in key_from.
  if (!n || !e || !build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
    return failure("public key refused");
  }
  return key_from("RSA", build.get());
}

const char* group_name(Curve curve) {
  switch (curve) {
    case Curve::P256:
      return "prime256v1";
    case Curve::P384:
      return "secp384r1";
    case Curve::P521:
      return "secp521r1";
  }
  // Reached only by a value outside the enumeration; as an empty name it selects no curve.
  return "";
}

std::expected<KeyPtr, std::string> ec_key(const EcPublicKey& key) {
  BuildPtr build(OSSL_PARAM_BLD_new());
  if (!build ||
      !OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME,
                                       group_name(key.curve), 0) ||
      !OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, key.point.data(),
                                        key.point.size())) {
    return failure("public key refused");
  }
  return key_from("EC", build.get());
}

// Runs the verification a context was set up for.
bool verifies(EVP_PKEY_CTX* ctx, ByteView signature, ByteView input) {
  // What `input` must be depends on the setup: a DigestInfo for PKCS#1 v1.5, a bare hash for PSS
  // and ECDSA. A malformed signature gives a result other than 1 and is reported as false, like a
  // wrong one.
  const int ok =
      EVP_PKEY_verify(ctx, signature.data(), signature.size(), input.data(), input.size());
  ERR_clear_error();
  return ok == 1;
}

}  // namespace

std::expected<bool, std::string> verify_rsa_pkcs1(const RsaPublicKey& key, ByteView digest_info,
                                                  ByteView signature) {
  auto pkey = rsa_key(key);
  if (!pkey) return std::unexpected(pkey.error());
  CtxPtr ctx(EVP_PKEY_CTX_new(pkey->get(), nullptr));
  // No signature hash is set on purpose of the input form: the library then compares the recovered
  // bytes with the whole digest_info. Setting one would make it expect a bare hash.
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return failure("verification setup failed");
  }
  return verifies(ctx.get(), signature, digest_info);
}

std::expected<bool, std::string> verify_rsa_pss(const RsaPublicKey& key, DigestAlgorithm algorithm,
                                                std::size_t salt_length, ByteView hash,
                                                ByteView signature) {
  auto pkey = rsa_key(key);
  if (!pkey) return std::unexpected(pkey.error());
  CtxPtr ctx(EVP_PKEY_CTX_new(pkey->get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PSS_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), evp_digest(algorithm)) <= 0 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), evp_digest(algorithm)) <= 0 ||
      EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), static_cast<int>(salt_length)) <= 0) {
    return failure("verification setup failed");
  }
  return verifies(ctx.get(), signature, hash);
}

std::expected<bool, std::string> verify_ecdsa_prehashed(const EcPublicKey& key, ByteView hash,
                                                        ByteView der_signature) {
  auto pkey = ec_key(key);
  if (!pkey) return std::unexpected(pkey.error());
  CtxPtr ctx(EVP_PKEY_CTX_new(pkey->get(), nullptr));
  // No hash is named, so the bytes are used as they come. ECDSA itself shortens a hash longer than
  // the curve order: on P-256 only the first 32 bytes of a 48-byte hash count.
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0) return failure("verification setup failed");
  return verifies(ctx.get(), der_signature, hash);
}

std::expected<bool, std::string> verify_ed25519(ByteView public_key, ByteView message,
                                                ByteView signature) {
  if (public_key.size() != 32) return failure("an Ed25519 key has 32 bytes");
  KeyPtr pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx ||
      EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return failure("verification setup failed");
  }
  // Ed25519 works in one call over the complete message; it cannot be fed in pieces. A signature
  // that is not 64 bytes long comes back as false.
  const int ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                  message.size());
  ERR_clear_error();
  return ok == 1;
}

}  // namespace kalvex::crypto

/*
 * Reads DER public keys with OpenSSL and checks signatures made with them. Each public function
 * parses the key afresh through read_spki, so no key is kept between calls. Results separate a
 * failed check, which is false, from a key or setup problem, which is an error text. OpenSSL's
 * per-thread error queue is shared state, and the failure paths that read it also empty it.
 */
#include "platform/crypto/public_key.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace kalvex::crypto {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

std::string last_error(const char* what) {
  // Takes the oldest queued error, and must do so before the queue is cleared. With an empty queue
  // the text is just `what`.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = {};
  if (code != 0) ERR_error_string_n(code, text, sizeof(text));
  return std::string(what) + (code != 0 ? std::string(": ") + text : std::string());
}

std::expected<KeyPtr, std::string> read_spki(ByteView spki) {
  // The parser moves this pointer past what it consumed; spki.data() stays the start for the
  // comparison below.
  const unsigned char* p = spki.data();
  KeyPtr key(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
  if (!key) return std::unexpected(last_error("public key unreadable"));
  // A valid key followed by other bytes is refused, so one key has no second accepted encoding
  // made by appending data.
  if (p != spki.data() + spki.size()) {
    return std::unexpected(std::string("public key has trailing bytes"));
  }
  return key;
}

}  // namespace

std::expected<KeyKind, std::string> spki_key_kind(ByteView spki) {
  auto key = read_spki(spki);
  if (!key) return std::unexpected(key.error());
  switch (EVP_PKEY_get_base_id(key->get())) {
    case EVP_PKEY_RSA:
      return KeyKind::Rsa;
    case EVP_PKEY_EC:
      return KeyKind::Ec;
    // Includes keys marked as RSA-PSS only, which have their own identifier in OpenSSL.
    default:
      return KeyKind::Other;
  }
}

std::expected<bool, std::string> verify_rsa_pkcs1_sha256(ByteView spki, ByteView digest,
                                                         ByteView signature) {
  auto key = read_spki(spki);
  if (!key) return std::unexpected(key.error());
  if (EVP_PKEY_get_base_id(key->get()) != EVP_PKEY_RSA) {
    return std::unexpected(std::string("public key is not RSA"));
  }
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key->get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0) {
    return std::unexpected(last_error("verification setup failed"));
  }
  const int ok =
      EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size());
  // A mismatch can leave entries in the error queue; clearing them keeps a later last_error from
  // reporting this one.
  ERR_clear_error();
  // Zero and negative results both count as a signature that does not verify.
  return ok == 1;
}

std::expected<bool, std::string> verify_signature(ByteView spki, DigestAlgorithm algorithm,
                                                  ByteView message, ByteView signature) {
  auto key = read_spki(spki);
  if (!key) return std::unexpected(key.error());
  const EVP_MD* md = algorithm == DigestAlgorithm::Sha1     ? EVP_sha1()
                     : algorithm == DigestAlgorithm::Sha384 ? EVP_sha384()
                     : algorithm == DigestAlgorithm::Sha512 ? EVP_sha512()
                                                            : EVP_sha256();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The padding is not set, so RSA keys get the library's default, PKCS#1 v1.5. The key's own type
  // selects RSA or ECDSA.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key->get()) <= 0) {
    return std::unexpected(last_error("verification setup failed"));
  }
  // Takes the message itself and hashes it inside the call; passing a digest here would hash it
  // twice.
  const int ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                  message.size());
  ERR_clear_error();
  return ok == 1;
}

}  // namespace kalvex::crypto

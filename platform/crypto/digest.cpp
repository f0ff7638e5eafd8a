/*
 * Computes digests through OpenSSL's EVP interface. The one-shot functions run a Hasher through
 * construction, update and finish, and the fixed-size ones copy that result into an array. Library
 * failures end in library_failed instead of an error value.
 */
#include "platform/crypto/digest.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <new>

#include "platform/crypto/evp_digest.hpp"
#include "platform/crypto/library_failure.hpp"

namespace kalvex::crypto {
namespace {

// N must not exceed the algorithm's digest size, or the copy reads past the end of the digest: 32
// fits SHA-256, but not the 20 bytes of SHA-1.
template <std::size_t N>
std::array<std::uint8_t, N> fixed(DigestAlgorithm algorithm, ByteView data) {
  const Bytes d = digest(algorithm, data);
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), d.data(), N);
  return out;
}

}  // namespace

const EVP_MD* evp_digest(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Sha1:
      return EVP_sha1();
    case DigestAlgorithm::Sha256:
      return EVP_sha256();
    case DigestAlgorithm::Sha384:
      return EVP_sha384();
    case DigestAlgorithm::Sha512:
      return EVP_sha512();
    case DigestAlgorithm::Blake2b512:
      return EVP_blake2b512();
  }
  // Reached only by a value outside the enumeration.
  return EVP_sha256();
}

struct Hasher::Impl {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Freeing a null context is allowed, so this also holds when allocation failed and the
  // constructor throws.
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

std::size_t digest_size(DigestAlgorithm algorithm) {
  return static_cast<std::size_t>(EVP_MD_get_size(evp_digest(algorithm)));
}

Hasher::Hasher(DigestAlgorithm algorithm) : impl_(std::make_unique<Impl>()) {
  if (impl_->ctx == nullptr) throw std::bad_alloc();
  if (EVP_DigestInit_ex(impl_->ctx, evp_digest(algorithm), nullptr) != 1) {
    library_failed("EVP_DigestInit_ex");
  }
}

// Defined here because destroying or replacing impl_ needs the complete Impl type. A moved-from
// Hasher has no Impl and may only be destroyed or assigned to.
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

Hasher::Hasher() : impl_(std::make_unique<Impl>()) {
  if (impl_->ctx == nullptr) throw std::bad_alloc();
}

Hasher Hasher::copy() const {
  Hasher twin;
  // Copies the running state, so data already fed counts in both hashers and this one can
  // continue.
  if (EVP_MD_CTX_copy_ex(twin.impl_->ctx, impl_->ctx) != 1) library_failed("EVP_MD_CTX_copy_ex");
  return twin;
}

void Hasher::update(ByteView data) {
  // An empty view may carry a null pointer, and adding nothing leaves the digest unchanged, so the
  // call is skipped.
  if (!data.empty() && EVP_DigestUpdate(impl_->ctx, data.data(), data.size()) != 1) {
    library_failed("EVP_DigestUpdate");
  }
}

Bytes Hasher::finish() {
  // Room for the largest digest; the resize below cuts it to the real size, 32 bytes for SHA-256.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &size) != 1) library_failed("EVP_DigestFinal_ex");
  out.resize(size);
  return out;
}

Bytes digest(DigestAlgorithm algorithm, ByteView data) {
  Hasher hasher(algorithm);
  hasher.update(data);
  return hasher.finish();
}

std::array<std::uint8_t, 32> sha256(ByteView data) {
  return fixed<32>(DigestAlgorithm::Sha256, data);
}

std::array<std::uint8_t, 20> sha1(ByteView data) { return fixed<20>(DigestAlgorithm::Sha1, data); }

}  // namespace kalvex::crypto

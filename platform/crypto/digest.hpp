#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/bytes.hpp"

namespace kalvex::crypto {

// BLAKE2b-512 serves update packages only; the signature formats never name it.
enum class DigestAlgorithm { Sha1, Sha256, Sha384, Sha512, Blake2b512 };

std::size_t digest_size(DigestAlgorithm algorithm);

// One-shot digests.
Bytes digest(DigestAlgorithm algorithm, ByteView data);
std::array<std::uint8_t, 32> sha256(ByteView data);
std::array<std::uint8_t, 20> sha1(ByteView data);

// A digest fed in pieces, for files and byte ranges too large to join.
class Hasher {
 public:
  explicit Hasher(DigestAlgorithm algorithm);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;

  // A hasher in the same state, fed independently from here on.
  Hasher copy() const;

  void update(ByteView data);
  // Gives the digest; the hasher cannot be fed afterwards.
  Bytes finish();

 private:
  Hasher();  // no context state yet; copy() fills it
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvex::crypto

#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

// Signatures of update packages in the two-line key and four-line signature
// files of the minisign tool, prehashed form only: Ed25519 over the
// BLAKE2b-512 of the package, and a second Ed25519 signature binding the
// first to the trusted comment. The legacy form (the package itself signed)
// would need the whole package in memory and is refused.
namespace kalvex::update {

struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

struct PackageSignature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// A public key file ("untrusted comment: …" then the Base64 line) or the
// Base64 line alone.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

std::expected<PackageSignature, std::string> parse_signature(std::string_view text);

// Whether `signature` was made by `key` over a package whose BLAKE2b-512 is
// `package_digest`, and its trusted comment holds the tab-separated field
// "version:<offered_version>".
bool verifies(const PublicKey& key, const PackageSignature& signature, ByteView package_digest,
              std::string_view offered_version);

}  // namespace kalvex::update

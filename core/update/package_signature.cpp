/*
 * Reads minisign key and signature files and decides whether a signature covers a package digest
 * and an offered version. The two parsers cut the text into lines, decode them and copy out
 * fixed-size fields; verifies joins their results with a digest the caller has computed. It wants
 * equal key ids, the version named in the trusted comment, and two valid signatures by the same
 * key. The second one covers the comment, so the version named there is bound to this package's
 * signature.
 */
#include "core/update/package_signature.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <ranges>
#include <vector>

#include "base/base64.hpp"
#include "platform/crypto/raw_key.hpp"

namespace kalvex::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of a file, a final line ending allowed, CR LF read as LF.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\nb\n" gives two lines, but "a\n\n"
  // gives a and an empty line, so a surplus blank line changes the count the parsers test.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The Base64 line decoded, when it is exactly `size` bytes starting with `tag`.
std::optional<Bytes> tagged(std::string_view line, std::string_view tag, std::size_t size) {
  auto bytes = base64::decode(line);
  // The size is tested before memcmp, which would otherwise read past a short result.
  if (!bytes || bytes->size() != size || std::memcmp(bytes->data(), tag.data(), tag.size()) != 0) {
    return std::nullopt;
  }
  return bytes;
}

// Does no bounds check: callers must have fixed the size of `bytes` first.
template <std::size_t N>
std::array<std::uint8_t, N> slice(const Bytes& bytes, std::size_t from) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), N, out.begin());
  return out;
}

// Compares whole fields, so an offered 0.3.1 is not satisfied by version:0.3.10.
bool names_version(std::string_view comment, std::string_view version) {
  const std::string field = "version:" + std::string(version);
  for (const auto part : std::views::split(comment, '\t')) {
    if (std::string_view(part.begin(), part.end()) == field) return true;
  }
  return false;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  // Two lines without the comment prefix stay two and are refused by the next test.
  if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return std::unexpected("not a public key file");
  // 42 bytes are the 2-byte tag, the 8-byte key id at 2 and the 32-byte key at 10.
  const auto bytes = tagged(lines[0], "Ed", 42);
  if (!bytes) return std::unexpected("not an Ed25519 public key");
  return PublicKey{slice<8>(*bytes, 2), slice<32>(*bytes, 10)};
}

std::expected<PackageSignature, std::string> parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected("not a signature file");
  }
  // 74 bytes are the tag, the key id at 2 and the 64-byte signature at 10. The capital D marks the
  // prehashed form; the legacy one has "Ed" and fails here.
  const auto signature = tagged(lines[1], "ED", 74);
  if (!signature) return std::unexpected("not a prehashed Ed25519 signature");
  const auto global = base64::decode(lines[3]);
  if (!global || global->size() != 64) return std::unexpected("no global signature");
  // The prefix is cut off because the global signature covers only the comment's text after it.
  return PackageSignature{slice<8>(*signature, 2), slice<64>(*signature, 10),
                          std::string(lines[2].substr(kTrusted.size())), slice<64>(*global, 0)};
}

bool verifies(const PublicKey& key, const PackageSignature& signature, ByteView package_digest,
              std::string_view offered_version) {
  if (signature.key_id != key.id || !names_version(signature.trusted_comment, offered_version)) {
    return false;
  }
  // The signed message is the 64 raw signature bytes followed directly by the comment; another
  // order or a separator would make the check fail.
  Bytes signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  // An error from the verification itself counts as a failed signature.
  return crypto::verify_ed25519(key.key, package_digest, signature.signature).value_or(false) &&
         crypto::verify_ed25519(key.key, signed_comment, signature.global_signature)
             .value_or(false);
}

}  // namespace kalvex::update

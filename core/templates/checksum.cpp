/*
 * Streams a canonical JSON rendering of a bundle's assets, persons and template into SHA-256. The
 * outer object and the asset records are written by hand, while persons, the template and kept
 * values go through the shared canonical writer. All pieces pass through one sink into a buffering
 * digest, so their order is the order of the hashed bytes.
 */
#include "core/templates/checksum.hpp"

#include "base/hex.hpp"
#include "base/json_canonical.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::templates::bundle {
namespace {

// Gathers small pieces before they reach the digest; large ones pass
// straight through.
class DigestSink {
 public:
  void append(std::string_view piece) {
    if (piece.size() >= kBuffered) {
      // Earlier small pieces have to reach the digest before this one, or the bytes would be
      // hashed out of order.
      flush();
      hasher_.update(as_bytes(piece));
      return;
    }
    buffer_.append(piece);
    if (buffer_.size() >= kBuffered) flush();
  }

  std::string finish() {
    // Up to 64 KiB less one byte can still wait in the buffer; without this flush the digest would
    // miss the tail.
    flush();
    return "sha256:" + hex::encode(hasher_.finish());
  }

 private:
  static constexpr std::size_t kBuffered = 64 * 1024;

  void flush() {
    hasher_.update(as_bytes(buffer_));
    buffer_.clear();
  }

  crypto::Hasher hasher_{crypto::DigestAlgorithm::Sha256};
  std::string buffer_;
};

// An asset's members sorted with its kept keys: "data_base64" and "mime"
// merged into the extra keys' byte order.
void write_asset(const BundleAsset& asset, const json::TextSink& sink) {
  struct Known {
    std::string_view key;
    const std::string* text;
  };
  // Has to stay in ascending key order, because `next_known` walks it once and never goes back.
  const Known known[] = {{"data_base64", &asset.data_base64}, {"mime", &asset.mime}};
  std::size_t next_known = 0;
  bool first = true;
  const auto member = [&](std::string_view key) {
    if (!first) sink(",");
    first = false;
    json::write_string(key, sink);
    sink(":");
  };
  // Writes the known members whose keys sort before `key` (all when none).
  const auto known_before = [&](std::optional<std::string_view> key) {
    // With kept keys "alt" and "label", nothing is written before "alt", "data_base64" goes out
    // before "label", and the final call without a key writes "mime": alt, data_base64, label,
    // mime.
    while (next_known < std::size(known) && (!key || known[next_known].key < *key)) {
      member(known[next_known].key);
      json::write_string(*known[next_known].text, sink);
      ++next_known;
    }
  };
  sink("{");
  for (const auto& [key, value] : asset.extra) {
    known_before(key);
    member(key);
    json::write_canonical(value, sink);
  }
  known_before(std::nullopt);
  sink("}");
}

}  // namespace

void write_canonical(const json::Value& value, std::string& out) {
  json::write_canonical(value, [&out](std::string_view piece) { out.append(piece); });
}

std::string compute_checksum(const Bundle& bundle) {
  DigestSink digest;
  const json::TextSink sink = [&digest](std::string_view piece) { digest.append(piece); };
  // The three literal keys are already in byte order, and the map yields the ids sorted.
  sink(R"({"assets":{)");
  bool first = true;
  for (const auto& [id, asset] : bundle.assets) {
    if (!first) sink(",");
    first = false;
    json::write_string(id, sink);
    sink(":");
    write_asset(asset, sink);
  }
  sink(R"(},"persons":[)");
  // Persons keep their order in the vector, so swapping two of them changes the checksum.
  for (std::size_t i = 0; i < bundle.persons.size(); ++i) {
    if (i > 0) sink(",");
    json::write_canonical(person_to_value(bundle.persons[i]), sink);
  }
  sink(R"(],"template":)");
  json::write_canonical(template_to_value(bundle.template_record), sink);
  sink("}");
  return digest.finish();
}

}  // namespace kalvex::templates::bundle

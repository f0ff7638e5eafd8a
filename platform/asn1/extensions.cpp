/*
 * Decodes single extensions of a parsed certificate. basic_constraints and key_usage get their
 * value through find_extension, while extended_key_usage walks the list from read_extensions, so
 * that a later entry can serve when an earlier one does not decode. critical_extension_oids walks
 * the raw list itself, because it reports an unreadable entry where read_extensions gives up.
 * Returned ByteViews point into the certificate's bytes, which must outlive them.
 */
#include "platform/asn1/extensions.hpp"

#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::asn1 {

std::optional<BasicConstraints> basic_constraints(const CertificateFields& cert) {
  const auto extension = find_extension(cert, oids::kBasicConstraints);
  if (!extension) return std::nullopt;
  auto sequence = read_one(extension->value);
  if (!sequence || sequence->tag != tag::kSequence) return std::nullopt;
  Reader fields(sequence->content);
  BasicConstraints out;
  if (auto ca = fields.next_if(tag::kBoolean)) {
    // DER writes TRUE as FF; another value leaves ca false.
    out.ca = ca->content.size() == 1 && ca->content[0] == 0xFF;
  }
  if (auto path_len = fields.next_if(tag::kInteger)) {
    const ByteView value = path_len->content;
    // Refuses negative values and those over eight octets, so n cannot overflow; 00 80 passes and
    // gives 128.
    if (value.empty() || value.size() > 8 || (value[0] & 0x80) != 0) return std::nullopt;
    std::uint64_t n = 0;
    for (const std::uint8_t b : value) n = (n << 8) | b;
    out.path_len = n;
  }
  if (!fields.at_end()) return std::nullopt;
  return out;
}

std::optional<std::uint16_t> key_usage(const CertificateFields& cert) {
  const auto extension = find_extension(cert, oids::kKeyUsage);
  if (!extension) return std::nullopt;
  auto bits = read_one(extension->value);
  // The content is the count of unused bits, then one or two octets of bits, which fit the 16-bit
  // result.
  if (!bits || bits->tag != tag::kBitString || bits->content.size() < 2 ||
      bits->content.size() > 3 || bits->content[0] > 7) {
    return std::uint16_t{0};
  }
  std::uint16_t set = 0;
  for (std::size_t byte = 1; byte < bits->content.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      // Bit strings count from the high end of each octet: content 05 A0 sets bits 0 and 2, giving
      // 5, and 80 in a second octet sets bit 8.
      if ((bits->content[byte] & (0x80 >> bit)) != 0)
        set |= std::uint16_t(1u << ((byte - 1) * 8 + bit));
    }
  }
  return set;
}

bool key_usage_allows(const CertificateFields& cert, KeyUsageBit bit) {
  const auto usage = key_usage(cert);
  return !usage || (*usage & (1u << static_cast<unsigned>(bit))) != 0;
}

std::optional<std::vector<ByteView>> extended_key_usage(const CertificateFields& cert) {
  const auto extensions = read_extensions(cert.extensions);
  if (!extensions) return std::nullopt;
  for (const ExtensionEntry& extension : *extensions) {
    if (!oid_is(extension.oid, oids::kExtendedKeyUsage)) continue;
    auto list = read_one(extension.value);
    if (!list || list->tag != tag::kSequence) continue;
    std::vector<ByteView> purposes;
    Reader members(list->content);
    while (!members.at_end()) {
      auto purpose = members.next(tag::kOid);
      if (!purpose) break;
      purposes.push_back(purpose->content);
    }
    // A list that stopped early or is empty is passed over, and the search goes on with the next
    // entry.
    if (members.at_end() && !purposes.empty()) return purposes;
  }
  return std::nullopt;
}

std::optional<std::vector<ExtensionEntry>> read_extensions(ByteView list_content) {
  std::vector<ExtensionEntry> out;
  Reader list(list_content);
  while (!list.at_end()) {
    auto extension = list.next(tag::kSequence);
    if (!extension) return std::nullopt;
    Reader parts(extension->content);
    auto type = parts.next(tag::kOid);
    if (!type) return std::nullopt;
    const auto critical = parts.next_if(tag::kBoolean);
    auto value = parts.next(tag::kOctetString);
    if (!value || !parts.at_end()) return std::nullopt;
    const bool is_critical = critical && critical->content.size() == 1 && critical->content[0] != 0;
    out.push_back({type->content, is_critical, value->content});
  }
  return out;
}

std::vector<std::string> critical_extension_oids(const CertificateFields& cert) {
  std::vector<std::string> out;
  Reader list(cert.extensions);
  while (!list.at_end()) {
    // An extension that cannot be read counts as a critical one nobody knows.
    auto extension = list.next(tag::kSequence);
    if (!extension) {
      out.emplace_back();
      // A failed read does not move the reader, so going on would loop forever.
      break;
    }
    Reader parts(extension->content);
    auto type = parts.next(tag::kOid);
    if (!type) {
      out.emplace_back();
      break;
    }
    const auto critical = parts.next_if(tag::kBoolean);
    if (critical && critical->content.size() == 1 && critical->content[0] != 0) {
      // An OID that does not decode is still listed, as "", so its critical mark is not lost.
      out.push_back(oid_text(type->content).value_or(""));
    }
  }
  return out;
}

}  // namespace kalvex::asn1

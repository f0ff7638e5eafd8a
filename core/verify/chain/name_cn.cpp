#include "core/verify/chain/name_cn.hpp"

#include <algorithm>

#include "platform/asn1/der.hpp"

namespace kalvex::verify::chain {

std::optional<std::string> name_cn(ByteView name) {
  namespace tag = asn1::tag;
  constexpr std::uint8_t kCommonName[] = {0x55, 0x04, 0x03};
  auto element = asn1::read_one(name);
  if (!element || element->tag != tag::kSequence) return std::nullopt;
  asn1::Reader rdns(element->content);
  while (!rdns.at_end()) {
    auto rdn = rdns.next(tag::kSet);
    if (!rdn) return std::nullopt;
    asn1::Reader attributes(rdn->content);
    while (!attributes.at_end()) {
      auto attribute = attributes.next(tag::kSequence);
      if (!attribute) return std::nullopt;
      asn1::Reader pair(attribute->content);
      auto type = pair.next(tag::kOid);
      auto value = pair.next();
      if (!type || !value) return std::nullopt;
      const bool text = value->tag == tag::kUtf8String || value->tag == tag::kPrintableString;
      if (text && std::ranges::equal(type->content, kCommonName)) {
        return std::string(as_text(value->content));
      }
    }
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::chain

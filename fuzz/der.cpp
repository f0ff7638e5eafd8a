// The strict DER reader over arbitrary bytes: every element is walked to the
// leaves, SETs are read as SET OF, OIDs and strings decoded, and a Name's
// commonName and a certificate's fields looked up.
#include "platform/asn1/der.hpp"

#include <cstddef>
#include <cstdint>

#include "core/verify/chain/name_cn.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/leading_length.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/strings.hpp"

namespace {

using namespace kalvex;

constexpr int kMaxDepth = 64;

void walk(const asn1::Element& element, int depth) {
  switch (element.tag) {
    case asn1::tag::kOid:
      (void)asn1::oid_text(element.content);
      (void)asn1::oid_is(element.content, "2.5.4.3");
      return;
    case asn1::tag::kUtf8String:
      (void)asn1::read_utf8_string(element);
      return;
    case asn1::tag::kPrintableString:
      (void)asn1::read_printable_string(element);
      return;
    case asn1::tag::kSet:
      (void)asn1::read_set_of(element);
      break;
    default:
      break;
  }
  const bool constructed = (element.tag & 0x20) != 0;
  if (!constructed || depth >= kMaxDepth) return;
  asn1::Reader reader(element.content);
  while (!reader.at_end()) {
    auto child = reader.next();
    if (!child) return;
    walk(*child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView input(data, size);
  (void)asn1::leading_tlv_length(input);
  if (auto prefix = asn1::read_prefix(input)) walk(*prefix, 0);
  if (auto cert = asn1::parse_certificate(input)) {
    (void)asn1::find_extension(*cert, "2.5.29.37");
    (void)verify::chain::name_cn(cert->subject);
  }
  (void)verify::chain::name_cn(input);
  return 0;
}

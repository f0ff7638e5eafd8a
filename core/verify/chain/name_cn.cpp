/*
 * Finds the common name in a DER Name by walking its SEQUENCE of SETs of attributes, one reader
 * per level. An attribute that does not decode ends the search with no result, one without a
 * readable common name lets it continue, and the first text found ends it. The label for log lines
 * is built on the same search.
 */
#include "core/verify/chain/name_cn.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/asn1/der.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/strings.hpp"

namespace kalvex::verify::chain {
namespace {

namespace tag = asn1::tag;
constexpr std::string_view kCommonName = "2.5.4.3";

std::optional<std::string_view> read_text(const asn1::Element& value) {
  if (auto text = asn1::read_utf8_string(value)) return text;
  return asn1::read_printable_string(value);
}

// The commonName text of one AttributeTypeAndValue; an error when it does
// not decode.
asn1::Result<std::optional<std::string_view>> common_name_of(const asn1::Element& attribute) {
  if (attribute.tag != tag::kSequence) {
    return std::unexpected(asn1::Error::structure("AttributeTypeAndValue is not a SEQUENCE"));
  }
  asn1::Reader fields(attribute.content);
  auto type = fields.next(tag::kOid);
  if (!type) return std::unexpected(type.error());
  auto value = fields.next();
  if (!value) return std::unexpected(value.error());
  // Checked before the type, so a malformed attribute of any type ahead of the common name leaves
  // the whole Name without a result.
  if (!fields.at_end())
    return std::unexpected(asn1::Error::structure("trailing fields in attribute"));
  if (!asn1::oid_is(type->content, kCommonName)) return std::nullopt;
  return read_text(*value);
}

}  // namespace

std::optional<std::string> name_cn(ByteView name_der) {
  auto name = asn1::read_one(name_der);
  if (!name || name->tag != tag::kSequence) return std::nullopt;
  asn1::Reader rdns(name->content);
  while (!rdns.at_end()) {
    auto rdn = rdns.next(tag::kSet);
    if (!rdn) return std::nullopt;
    asn1::Reader attributes(rdn->content);
    while (!attributes.at_end()) {
      auto attribute = attributes.next();
      if (!attribute) return std::nullopt;
      auto cn = common_name_of(*attribute);
      // The outer layer is a decoding error; the inner one, tested next, is merely empty when this
      // attribute gives no text.
      if (!cn) return std::nullopt;
      if (*cn) return std::string(**cn);
    }
  }
  return std::nullopt;
}

std::string name_label(ByteView name_der) {
  const auto cn = name_cn(name_der);
  // The debug format quotes the text and escapes quotes and control characters, so a name cannot
  // break up a log line.
  return cn ? fmt::format("Some({:?})", *cn) : "None";
}

}  // namespace kalvex::verify::chain

#include "platform/asn1/ber.hpp"

#include <cstdint>

namespace kalvex::asn1 {
namespace {

// Deeper than any CMS with a timestamp token and its certificates.
constexpr int kMaxDepth = 64;
constexpr std::uint8_t kConstructed = 0x20;
constexpr std::uint8_t kConstructedOctetString = tag::kOctetString | kConstructed;

struct Header {
  std::uint8_t tag = 0;
  std::size_t size = 0;               // of the tag and length octets
  std::optional<std::size_t> length;  // none: indefinite
};

Result<Header> read_header(ByteView input) {
  if (input.size() < 2) return std::unexpected(Error::malformed("truncated element header"));
  Header header{input[0], 2, std::nullopt};
  if ((header.tag & 0x1F) == 0x1F)
    return std::unexpected(Error::unsupported("high tag numbers are not supported"));
  const std::uint8_t first = input[1];
  if (first == 0x80) {
    if ((header.tag & kConstructed) == 0)
      return std::unexpected(Error::malformed("indefinite length on a primitive element"));
    return header;
  }
  if (first < 0x80) {
    header.length = first;
    return header;
  }
  const std::size_t count = first & 0x7F;
  if (count == 0x7F) return std::unexpected(Error::malformed("reserved length octet"));
  if (input.size() - 2 < count) return std::unexpected(Error::malformed("truncated length"));
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (length >> (8 * sizeof(std::size_t) - 8) != 0)
      return std::unexpected(Error::malformed("length too large"));
    length = (length << 8) | input[2 + i];
  }
  header.size += count;
  header.length = length;
  return header;
}

bool at_end_of_contents(ByteView input) {
  return input.size() >= 2 && input[0] == 0 && input[1] == 0;
}

// Walks the element at the start of the input for its total BER length
// and, when it has an output, appends the element's DER form there.
class BerWalker {
 public:
  explicit BerWalker(Bytes* der) : der_(der) {}

  // `piece`: the element is a piece of a constructed OCTET STRING, and only
  // its octets join the output.
  Result<std::size_t> element(ByteView input, int depth, bool piece) {
    if (depth > kMaxDepth) return std::unexpected(Error::unsupported("BER nested too deeply"));
    auto header = read_header(input);
    if (!header) return std::unexpected(header.error());
    const ByteView after_header = input.subspan(header->size);
    if (header->length && after_header.size() < *header->length)
      return std::unexpected(Error::malformed("element longer than its input"));
    if (header->tag == 0) return std::unexpected(Error::malformed("misplaced end-of-contents"));
    if (piece && (header->tag & ~kConstructed) != tag::kOctetString)
      return std::unexpected(Error::malformed("OCTET STRING piece of another type"));
    if ((header->tag & kConstructed) == 0) {
      const ByteView content = after_header.first(*header->length);
      if (der_ && piece) der_->insert(der_->end(), content.begin(), content.end());
      if (der_ && !piece) append_tlv(*der_, header->tag, content);
      return header->size + content.size();
    }
    const bool pieces = header->tag == kConstructedOctetString;
    // Of the universal types that DER writes primitive, only an OCTET
    // STRING is taken in pieces.
    if ((header->tag & 0xC0) == 0 && !pieces && header->tag != tag::kSequence &&
        header->tag != tag::kSet) {
      return std::unexpected(Error::unsupported("constructed string other than OCTET STRING"));
    }
    if (piece) {
      auto used = members(after_header, header->length, depth, true);
      if (!used) return std::unexpected(used.error());
      return header->size + *used;
    }
    Bytes content;
    Bytes* const outer = der_;
    if (outer) der_ = &content;
    auto used = members(after_header, header->length, depth, pieces);
    der_ = outer;
    if (!used) return std::unexpected(used.error());
    if (der_) append_tlv(*der_, pieces ? tag::kOctetString : header->tag, content);
    return header->size + *used;
  }

 private:
  // The members of a constructed value, up to its length or its
  // end-of-contents octets: the bytes they and those octets take.
  Result<std::size_t> members(ByteView input, std::optional<std::size_t> length, int depth,
                              bool pieces) {
    const ByteView content = length ? input.first(*length) : input;
    std::size_t used = 0;
    while (true) {
      const ByteView rest = content.subspan(used);
      if (length && rest.empty()) return used;
      if (!length && at_end_of_contents(rest)) return used + 2;
      if (rest.empty()) return std::unexpected(Error::malformed("missing end-of-contents octets"));
      auto member = element(rest, depth + 1, pieces);
      if (!member) return std::unexpected(member.error());
      used += *member;
    }
  }

  Bytes* der_;
};

}  // namespace

Result<std::size_t> ber_element_length(ByteView input) {
  return BerWalker(nullptr).element(input, 0, false);
}

Result<Bytes> ber_to_der(ByteView input) {
  Bytes der;
  auto length = BerWalker(&der).element(input, 0, false);
  if (!length) return std::unexpected(length.error());
  if (*length != input.size())
    return std::unexpected(Error::malformed("trailing bytes after element"));
  return der;
}

}  // namespace kalvex::asn1

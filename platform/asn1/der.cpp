/*
 * Reads and writes DER elements. On the reading side read_prefix checks one header, read_one adds
 * that nothing may follow, and Reader keeps the unread rest and moves on only after a success.
 * Elements are not copies, so they are usable only as long as the bytes they were read from. On
 * the writing side append_length picks the shortest length form, and tlv, constructed and the
 * builders on top of them return fresh Bytes.
 */
#include "platform/asn1/der.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kalvex::asn1 {
Result<Element> read_prefix(ByteView input) {
  if (input.size() < 2) return std::unexpected(Error::malformed("truncated element header"));
  const std::uint8_t t = input[0];
  // Low five bits all set mean that the tag number continues in further octets; refusing that
  // keeps every tag to one octet.
  if ((t & 0x1F) == 0x1F)
    return std::unexpected(Error::unsupported("high tag numbers are not supported"));
  std::size_t pos = 1;
  const std::uint8_t first = input[pos++];
  std::size_t length = 0;
  if (first < 0x80) {
    length = first;
  } else {
    // In the long form the low seven bits count the length octets that follow. For 30 82 01 00
    // count is 2 and length becomes 256, so content starts at offset 4 and whole spans 260 bytes.
    const std::size_t count = first & 0x7F;
    if (count == 0) return std::unexpected(Error::malformed("indefinite length is not DER"));
    if (count > sizeof(std::size_t)) return std::unexpected(Error::malformed("length too large"));
    if (input.size() - pos < count) return std::unexpected(Error::malformed("truncated length"));
    if (input[pos] == 0)
      return std::unexpected(Error::malformed("length has a leading zero octet"));
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | input[pos++];
    // 81 7F is refused, since 127 fits the short form; together with the leading-zero check this
    // leaves one accepted encoding for each length.
    if (length < 0x80) return std::unexpected(Error::malformed("length not in minimal form"));
  }
  // Comparing with the bytes left, instead of adding pos and length, cannot overflow for a huge
  // length.
  if (input.size() - pos < length)
    return std::unexpected(Error::malformed("element longer than its input"));
  return Element{t, input.subspan(pos, length), input.first(pos + length)};
}

Result<Element> read_one(ByteView input) {
  auto element = read_prefix(input);
  if (element && element->whole.size() != input.size()) {
    return std::unexpected(Error::malformed("trailing bytes after element"));
  }
  return element;
}

Result<Element> Reader::next() {
  auto element = read_prefix(rest_);
  // The reader stays put on failure, so a loop over at_end must leave on an error or it would
  // repeat forever.
  if (element) rest_ = rest_.subspan(element->whole.size());
  return element;
}

Result<Element> Reader::next(std::uint8_t expected_tag) {
  if (rest_.empty()) return std::unexpected(Error::structure("missing element"));
  if (rest_[0] != expected_tag) {
    return std::unexpected(Error::structure("unexpected tag " + std::to_string(rest_[0]) +
                                            ", expected " + std::to_string(expected_tag)));
  }
  return next();
}

// A matching tag on a broken element also gives none without moving, so the caller's following
// read meets the same bytes.
std::optional<Element> Reader::next_if(std::uint8_t tag) {
  if (rest_.empty() || rest_[0] != tag) return std::nullopt;
  auto element = next();
  if (!element) return std::nullopt;
  return *element;
}

bool der_less(ByteView a, ByteView b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return a.size() < b.size();
}

Result<std::vector<Element>> read_set_members(const Element& set) {
  if (set.tag != tag::kSet) return std::unexpected(Error::structure("not a SET OF"));
  std::vector<Element> members;
  Reader reader(set.content);
  while (!reader.at_end()) {
    auto member = reader.next();
    if (!member) return std::unexpected(member.error());
    members.push_back(*member);
  }
  return members;
}

Result<std::vector<Element>> read_set_of(const Element& set) {
  auto members = read_set_members(set);
  if (!members) return members;
  for (std::size_t i = 1; i < members->size(); ++i) {
    const ByteView previous = (*members)[i - 1].whole;
    const ByteView member = (*members)[i].whole;
    // Equal members would fail der_less as well; testing for them first gives duplicates their own
    // message.
    if (std::ranges::equal(previous, member)) {
      return std::unexpected(Error::malformed("duplicate SET OF member"));
    }
    if (!der_less(previous, member))
      return std::unexpected(Error::malformed("SET OF members not in DER order"));
  }
  return members;
}

void append_length(Bytes& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
    return;
  }
  // Octets are collected lowest first and written in reverse: 300 is 0x012C, so digits holds 2C 01
  // and the output is 82 01 2C.
  std::uint8_t digits[sizeof(std::size_t)];
  std::size_t count = 0;
  for (std::size_t rest = length; rest != 0; rest >>= 8) {
    digits[count++] = static_cast<std::uint8_t>(rest & 0xFF);
  }
  out.push_back(static_cast<std::uint8_t>(0x80 | count));
  while (count > 0) out.push_back(digits[--count]);
}

void append_tlv(Bytes& out, std::uint8_t t, ByteView content) {
  out.push_back(t);
  append_length(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
}

Bytes tlv(std::uint8_t t, ByteView content) {
  Bytes out;
  out.reserve(content.size() + 6);
  append_tlv(out, t, content);
  return out;
}

Bytes constructed(std::uint8_t t, const std::vector<ByteView>& parts) {
  std::size_t total = 0;
  for (const ByteView part : parts) total += part.size();
  Bytes out;
  out.reserve(total + 6);
  out.push_back(t);
  append_length(out, total);
  for (const ByteView part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes sequence(const std::vector<ByteView>& parts) { return constructed(tag::kSequence, parts); }

Result<Bytes> set_of(std::vector<Bytes> members) {
  // Sorting brings equal members together, so comparing neighbours finds all duplicates.
  std::ranges::sort(members, [](const Bytes& a, const Bytes& b) { return der_less(a, b); });
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (members[i - 1] == members[i])
      return std::unexpected(Error::malformed("duplicate SET OF member"));
  }
  std::vector<ByteView> parts(members.begin(), members.end());
  return constructed(tag::kSet, parts);
}

Result<Bytes> oid(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  while (!dotted.empty()) {
    const std::size_t dot = dotted.find('.');
    const std::string_view part = dotted.substr(0, dot);
    std::uint64_t arc = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), arc);
    if (ec != std::errc{} || end != part.data() + part.size() || part.empty()) {
      return std::unexpected(Error::malformed("malformed object identifier"));
    }
    arcs.push_back(arc);
    dotted = dot == std::string_view::npos ? std::string_view{} : dotted.substr(dot + 1);
  }
  // The first two arcs share one encoded number, 40 * first + second. Under first arcs 0 and 1 the
  // second stops at 39, or 1.40 and 2.0 would both encode as 80.
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) {
    return std::unexpected(Error::malformed("malformed object identifier"));
  }
  Bytes content;
  auto append_arc = [&content](std::uint64_t arc) {
    // Groups of seven bits, lowest first, at most ten for 64 bits. All but the last one written
    // carry the high bit: 840 splits into 6 and 72 and becomes 86 48.
    std::uint8_t groups[10];
    std::size_t count = 0;
    do {
      groups[count++] = static_cast<std::uint8_t>(arc & 0x7F);
      arc >>= 7;
    } while (arc != 0);
    while (count > 1) content.push_back(static_cast<std::uint8_t>(0x80 | groups[--count]));
    content.push_back(groups[0]);
  };
  append_arc(arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) append_arc(arcs[i]);
  return tlv(tag::kOid, content);
}

Result<std::string> oid_text(ByteView content) {
  if (content.empty()) return std::unexpected(Error::malformed("empty object identifier"));
  std::vector<std::uint64_t> arcs;
  std::uint64_t arc = 0;
  bool fresh = true;
  for (const std::uint8_t byte : content) {
    // An arc that opens with 80 has a leading zero group, which would give the same arc a second
    // encoding.
    if (fresh && byte == 0x80)
      return std::unexpected(Error::malformed("object identifier arc not minimal"));
    // Tested before the shift, which would otherwise push set bits out of the top.
    if (arc > (std::numeric_limits<std::uint64_t>::max() >> 7)) {
      return std::unexpected(Error::malformed("object identifier arc too large"));
    }
    arc = (arc << 7) | (byte & 0x7F);
    fresh = (byte & 0x80) == 0;
    if (fresh) {
      arcs.push_back(arc);
      arc = 0;
    }
  }
  if (!fresh) return std::unexpected(Error::malformed("truncated object identifier"));
  // Takes the joint first number apart: 42 gives 1.2, while 85 gives 2.5, since only first arc 2
  // can reach 80 and above.
  const std::uint64_t first = arcs[0] < 80 ? arcs[0] / 40 : 2;
  std::string text = std::to_string(first) + "." + std::to_string(arcs[0] - first * 40);
  for (std::size_t i = 1; i < arcs.size(); ++i) text += '.' + std::to_string(arcs[i]);
  return text;
}

Bytes octet_string(ByteView content) { return tlv(tag::kOctetString, content); }

Bytes null_value() { return Bytes{tag::kNull, 0x00}; }

Bytes small_integer(std::int64_t value) {
  Bytes content;
  for (int shift = 56; shift >= 0; shift -= 8) {
    content.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
  // Drop leading octets that only repeat the sign.
  std::size_t start = 0;
  // 128 ends in 00 80 and keeps the 00, since 80 alone would read as -128; -128 itself shrinks to
  // the single octet 80. One octet stays in any case, so 0 is written as 00.
  while (start + 1 < content.size() &&
         ((content[start] == 0x00 && (content[start + 1] & 0x80) == 0) ||
          (content[start] == 0xFF && (content[start + 1] & 0x80) != 0))) {
    ++start;
  }
  return tlv(tag::kInteger, ByteView(content).subspan(start));
}

}  // namespace kalvex::asn1

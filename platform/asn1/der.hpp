#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

// A small strict DER codec: definite minimal lengths, low tag numbers, nothing
// behind a value unless the caller asks for a prefix. Elements are views into
// the caller's bytes, so what is read back is exactly what was stored.
namespace kalvex::asn1 {

enum class ErrorKind {
  Malformed,    // the bytes break the DER encoding rules
  Structure,    // well-formed DER that is not the structure the reader expects
  Unsupported,  // an encoding this reader does not take (high tag numbers)
};

struct Error {
  ErrorKind kind = ErrorKind::Malformed;
  std::string text;

  static Error malformed(std::string text) { return {ErrorKind::Malformed, std::move(text)}; }
  static Error structure(std::string text) { return {ErrorKind::Structure, std::move(text)}; }
  static Error unsupported(std::string text) { return {ErrorKind::Unsupported, std::move(text)}; }
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

namespace tag {
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kOid = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0C;
inline constexpr std::uint8_t kPrintableString = 0x13;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
// Context-specific tags [n], constructed and primitive.
constexpr std::uint8_t context(std::uint8_t n) { return static_cast<std::uint8_t>(0xA0 | n); }
constexpr std::uint8_t context_primitive(std::uint8_t n) {
  return static_cast<std::uint8_t>(0x80 | n);
}
}  // namespace tag

// One tag-length-value element.
struct Element {
  std::uint8_t tag = 0;
  ByteView content;  // the value octets
  ByteView whole;    // tag, length and value
};

// The element at the start of `input`; bytes behind it are left alone.
Result<Element> read_prefix(ByteView input);
// The element that fills `input` exactly.
Result<Element> read_one(ByteView input);

// Walks the elements of a constructed value in order.
class Reader {
 public:
  explicit Reader(ByteView content) : rest_(content) {}

  bool at_end() const { return rest_.empty(); }
  Result<Element> next();
  // The next element, which must carry `expected_tag`.
  Result<Element> next(std::uint8_t expected_tag);
  // The next element when it carries `tag`; nothing is consumed otherwise.
  std::optional<Element> next_if(std::uint8_t tag);

 private:
  ByteView rest_;
};

// The members of a SET OF, checked to stand in DER order without duplicates.
Result<std::vector<Element>> read_set_of(const Element& set);

// The members of a SET OF as stored. For sets other producers wrote, such as
// the certificates of a CMS, which many signers do not sort.
Result<std::vector<Element>> read_set_members(const Element& set);

// DER order of SET OF members (X.690 11.6): octet-wise; of two encodings where
// one is a prefix of the other, the shorter sorts first.
bool der_less(ByteView a, ByteView b);

void append_length(Bytes& out, std::size_t length);
void append_tlv(Bytes& out, std::uint8_t tag, ByteView content);
Bytes tlv(std::uint8_t tag, ByteView content);
// A constructed value whose content is the given encodings joined.
Bytes constructed(std::uint8_t tag, const std::vector<ByteView>& parts);
Bytes sequence(const std::vector<ByteView>& parts);
// A SET OF in DER order; two equal members are an error.
Result<Bytes> set_of(std::vector<Bytes> members);

// OBJECT IDENTIFIER from dotted text ("1.2.840.113549.1.7.2").
Result<Bytes> oid(std::string_view dotted);
// The dotted text of an OBJECT IDENTIFIER's content octets.
Result<std::string> oid_text(ByteView content);
Bytes octet_string(ByteView content);
Bytes null_value();
// INTEGER from the minimal two's-complement content octets of a small value.
Bytes small_integer(std::int64_t value);

}  // namespace kalvex::asn1

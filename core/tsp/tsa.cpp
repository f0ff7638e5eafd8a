/*
 * Writes a DER time-stamp request and walks requests and responses element by element. Both
 * readers rest on read_tlv, which turns a position into a tag and content offsets; first_inside
 * steps down into an element and next_inside on to its sibling, each cutting the buffer at the
 * parent's end so that a child cannot run past it. Offsets count from the start of the whole
 * buffer at every depth, so they can be compared and sliced directly. The first mismatch ends a
 * reader with a Malformed error that names the element.
 */
#include "core/tsp/tsa.hpp"

#include <fmt/format.h>

#include "platform/asn1/der.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::tsp {
namespace {

// Escapes the quote and the backslash only, so a"b becomes "a\"b"; control characters pass through
// as they are.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The element that starts where `previous` ends, when that is still inside `outer`.
std::optional<Tlv> next_inside(ByteView buffer, const Tlv& outer, const Tlv& previous) {
  if (previous.end >= outer.end) return std::nullopt;
  return read_tlv(buffer.first(outer.end), previous.end);
}

std::optional<Tlv> first_inside(ByteView buffer, const Tlv& outer) {
  if (outer.length == 0) return std::nullopt;
  return read_tlv(buffer.first(outer.end), outer.content);
}

}  // namespace

std::string display(const TsaError& e) {
  switch (e.kind) {
    case TsaErrorKind::Rejected:
      return fmt::format("tsa: request not granted (PKIStatus {})", e.status);
    case TsaErrorKind::NoToken:
      return "tsa: response granted but no timeStampToken present";
    case TsaErrorKind::Malformed:
      return "tsa: malformed response: " + e.text;
    case TsaErrorKind::Transport:
      return "tsa: transport failure: " + e.text;
    case TsaErrorKind::NotAuthenticated:
      return "tsa: not authenticated (backend proxy requires login)";
  }
  return {};
}

std::string diagnostic(const TsaError& e) {
  switch (e.kind) {
    case TsaErrorKind::Rejected:
      return fmt::format("Rejected({})", e.status);
    case TsaErrorKind::NoToken:
      return "NoToken";
    case TsaErrorKind::Malformed:
      return "Malformed(" + quoted(e.text) + ")";
    case TsaErrorKind::Transport:
      return "Transport(" + quoted(e.text) + ")";
    case TsaErrorKind::NotAuthenticated:
      return "NotAuthenticated";
  }
  return {};
}

std::optional<Tlv> read_tlv(ByteView buffer, std::size_t pos) {
  // The position is tested first, since the subtraction would wrap for a position past the end.
  // Two octets, tag and length, are the least an element takes.
  if (pos >= buffer.size() || buffer.size() - pos < 2) return std::nullopt;
  const std::uint8_t tag = buffer[pos];
  // Five set low bits announce a tag number continued in further octets, which a one-octet tag
  // field cannot hold.
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  const std::uint8_t first = buffer[pos + 1];
  std::size_t length = first;
  std::size_t content = pos + 2;
  // In the long form the low seven bits count the length octets that follow. For 30 82 01 0A, n is
  // 2, length becomes 0x010A = 266 and content starts at pos + 4. A count of 0 is the indefinite
  // form, which DER forbids.
  if (first >= 0x80) {
    const std::size_t n = first - 0x80;
    if (n == 0 || n > 4 || buffer.size() - content < n) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < n; ++i) length = (length << 8) | buffer[content + i];
    content += n;
  }
  // content is at most buffer.size() here, so the subtraction cannot wrap, while content + length
  // could where size_t has 32 bits.
  if (buffer.size() - content < length) return std::nullopt;
  return Tlv{tag, content, length, content + length};
}

// Puts the digest in as given, so the caller must pass the 32 bytes that the SHA-256 identifier
// promises. The only error comes from encoding that identifier.
TsaResult<Bytes> build_tsq(ByteView digest) {
  auto sha256 = asn1::oid(asn1::oids::kSha256);
  if (!sha256) return std::unexpected(TsaError::malformed("TSQ encode: " + sha256.error().text));
  const Bytes algorithm = asn1::sequence({*sha256, asn1::null_value()});
  const Bytes imprint = asn1::sequence({algorithm, asn1::octet_string(digest)});
  // DER writes TRUE as 0xFF. It asks the authority to include its certificate, which check_token
  // needs to verify the signature.
  const Bytes cert_req{asn1::tag::kBoolean, 0x01, 0xFF};
  return asn1::sequence({asn1::small_integer(1), imprint, cert_req});
}

// Steps over the version and the algorithm to reach the hash. Neither the algorithm's identifier
// nor the hash length is compared with SHA-256, and elements after the imprint are not read. The
// result is a copy and may outlive the request.
TsaResult<Bytes> tsq_message_imprint(ByteView request) {
  auto fail = [](const char* text) { return std::unexpected(TsaError::malformed(text)); };
  const auto outer = read_tlv(request, 0);
  if (!outer) return fail("TSQ outer TLV");
  if (outer->tag != asn1::tag::kSequence) return fail("TSQ not a SEQUENCE");
  const auto version = first_inside(request, *outer);
  if (!version) return fail("TSQ version TLV");
  if (version->tag != asn1::tag::kInteger) return fail("TSQ version not an INTEGER");
  const auto imprint = next_inside(request, *outer, *version);
  if (!imprint) return fail("messageImprint TLV");
  if (imprint->tag != asn1::tag::kSequence) return fail("messageImprint not a SEQUENCE");
  const auto algorithm = first_inside(request, *imprint);
  if (!algorithm) return fail("hashAlgorithm TLV");
  if (algorithm->tag != asn1::tag::kSequence) return fail("hashAlgorithm not a SEQUENCE");
  const auto hashed = next_inside(request, *imprint, *algorithm);
  if (!hashed) return fail("hashedMessage TLV");
  if (hashed->tag != asn1::tag::kOctetString) return fail("hashedMessage not an OCTET STRING");
  const ByteView value = request.subspan(hashed->content, hashed->length);
  return Bytes(value.begin(), value.end());
}

TsaResult<Bytes> parse_tsr(ByteView response) {
  auto fail = [](std::string text) {
    return std::unexpected(TsaError::malformed(std::move(text)));
  };
  const auto outer = read_tlv(response, 0);
  if (!outer) return fail("outer TLV");
  if (outer->tag != asn1::tag::kSequence) {
    return fail(fmt::format("outer tag 0x{:02x} != SEQUENCE", outer->tag));
  }
  const auto status_info = first_inside(response, *outer);
  if (!status_info) return fail("statusInfo TLV");
  if (status_info->tag != asn1::tag::kSequence) return fail("PKIStatusInfo not a SEQUENCE");
  const auto status = first_inside(response, *status_info);
  if (!status) return fail("PKIStatus INTEGER");
  if (status->tag != asn1::tag::kInteger) return fail("PKIStatus not an INTEGER");
  // The INTEGER's octets are joined big-endian: 02 01 02 gives 2, reported as Rejected(2).
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < status->length; ++i) {
    value = (value << 8) | response[status->content + i];
  }
  // In RFC 3161, 0 is granted and 1 is granted with modifications; the other values carry no
  // token. Testing this before looking for the token makes a refusal come out as Rejected and not
  // as NoToken.
  if (value >= 2) return std::unexpected(TsaError::rejected(static_cast<std::int64_t>(value)));
  if (status_info->end >= outer->end) return std::unexpected(TsaError::no_token());
  const auto token = read_tlv(response.first(outer->end), status_info->end);
  if (!token) return fail("token TLV");
  if (token->tag != asn1::tag::kSequence) return fail("timeStampToken not a SEQUENCE");
  // The slice starts at the token's tag, not at its content, so the result is a complete element
  // that can be parsed by itself.
  const ByteView whole = response.subspan(status_info->end, token->end - status_info->end);
  return Bytes(whole.begin(), whole.end());
}

}  // namespace kalvex::tsp

#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"

// The RFC 3161 time-stamp protocol as the engine speaks it: the request for a
// SHA-256 digest, and lenient readers of requests and responses. The token
// inside a response is read by verify::timestamp (tst_info.hpp).
namespace kalvex::tsp {

enum class TsaErrorKind { Rejected, NoToken, Malformed, Transport, NotAuthenticated };

struct TsaError {
  TsaErrorKind kind = TsaErrorKind::Malformed;
  std::int64_t status = 0;  // Rejected
  std::string text;         // Malformed, Transport

  static TsaError rejected(std::int64_t status) { return {TsaErrorKind::Rejected, status, {}}; }
  static TsaError no_token() { return {TsaErrorKind::NoToken, 0, {}}; }
  static TsaError malformed(std::string text) {
    return {TsaErrorKind::Malformed, 0, std::move(text)};
  }
  static TsaError transport(std::string text) {
    return {TsaErrorKind::Transport, 0, std::move(text)};
  }
};

// "tsa: ..." texts for the log.
std::string display(const TsaError& e);
// Rejected(2), Malformed("..."), NoToken.
std::string diagnostic(const TsaError& e);

template <class T>
using TsaResult = std::expected<T, TsaError>;

// One TLV as read_tlv finds it; offsets into the buffer that was read.
struct Tlv {
  std::uint8_t tag = 0;
  std::size_t content = 0;  // first content byte
  std::size_t length = 0;
  std::size_t end = 0;  // just past the content
};

// The TLV at `pos`: low tag numbers, definite lengths of up to four octets
// (longer forms than needed accepted), content inside the buffer.
std::optional<Tlv> read_tlv(ByteView buffer, std::size_t pos);

// TimeStampReq for a SHA-256 digest: version 1, the imprint, certReq TRUE,
// no nonce and no policy.
TsaResult<Bytes> build_tsq(ByteView digest);

// The hashedMessage of a DER TimeStampReq.
TsaResult<Bytes> tsq_message_imprint(ByteView request);

// The whole timeStampToken of a granted TimeStampResp.
TsaResult<Bytes> parse_tsr(ByteView response);

}  // namespace kalvex::tsp

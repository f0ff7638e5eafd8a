#pragma once

#include <fmt/format.h>

#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::revocation {

enum class RevocationErrorKind { NoEndpoint, Transport, Malformed };

// The error of one OCSP or CRL fetch. The transport writes the texts; the
// engine treats every error alike and only logs it.
struct RevocationError {
  RevocationErrorKind kind;
  std::string text;  // empty for NoEndpoint

  static RevocationError no_endpoint() { return {RevocationErrorKind::NoEndpoint, {}}; }
  static RevocationError transport(std::string text) {
    return {RevocationErrorKind::Transport, std::move(text)};
  }
  static RevocationError malformed(std::string text) {
    return {RevocationErrorKind::Malformed, std::move(text)};
  }
};

// The structured form log lines print, as the engine's diagnostic forms are:
// NoEndpoint, Transport("..."), Malformed("...").
inline std::string diagnostic(const RevocationError& e) {
  switch (e.kind) {
    case RevocationErrorKind::NoEndpoint:
      return "NoEndpoint";
    case RevocationErrorKind::Transport:
      return fmt::format("Transport({:?})", e.text);
    case RevocationErrorKind::Malformed:
      return fmt::format("Malformed({:?})", e.text);
  }
  return "RevocationError";
}

template <class T>
using RevocationResult = std::expected<T, RevocationError>;

// The transport through which the engine fetches revocation data; the
// application supplies it. Both calls block until they have a result and
// return the body as it came; the engine checks its form itself.
class RevocationFetcher {
 public:
  virtual ~RevocationFetcher() = default;

  // POSTs the DER of an OCSPRequest, unchanged, to the responder at `url`.
  virtual RevocationResult<Bytes> fetch_ocsp(std::string_view url, ByteView request) = 0;
  // Downloads the CRL at `url`.
  virtual RevocationResult<Bytes> fetch_crl(std::string_view url) = 0;
};

}  // namespace kalvex::revocation

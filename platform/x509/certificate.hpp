#pragma once

#include <expected>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/time.hpp"
#include "platform/x509/name.hpp"

namespace kalvex::x509 {

// The decoder's message for bytes that are not one DER certificate.
struct ParseError {
  std::string message;
};

inline const std::string& display(const ParseError& e) { return e.message; }

// A decoded X.509 certificate: the facts the token layer shows.
class Certificate {
 public:
  // The bytes must be exactly one DER certificate; trailing bytes are refused.
  static std::expected<Certificate, ParseError> parse(ByteView der);

  const Name& subject() const { return subject_; }
  const Name& issuer() const { return issuer_; }
  time::Instant not_before() const { return not_before_; }
  time::Instant not_after() const { return not_after_; }

 private:
  Certificate() = default;
  Name subject_;
  Name issuer_;
  time::Instant not_before_{};
  time::Instant not_after_{};
};

}  // namespace kalvex::x509

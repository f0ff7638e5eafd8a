/*
 * Decodes one DER certificate with OpenSSL and copies out its two names and its validity period.
 * The OpenSSL object lives only inside parse, so the result holds no pointer into it. Names are
 * copied attribute by attribute, keeping both the content and the full DER of each value, while
 * times become microseconds since the epoch. The first failure in decoding or in a time ends the
 * parse with a ParseError.
 */
#include "platform/x509/certificate.hpp"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <chrono>
#include <ctime>

namespace kalvex::x509 {
namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct TypeFree {
  void operator()(ASN1_TYPE* t) const { ASN1_TYPE_free(t); }
};

// Takes the oldest queued error and drops the rest, so that a later failure on this thread does
// not report them.
std::string openssl_error(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

StringType string_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
      return StringType::Utf8;
    case V_ASN1_PRINTABLESTRING:
      return StringType::Printable;
    case V_ASN1_T61STRING:
      return StringType::Teletex;
    case V_ASN1_IA5STRING:
      return StringType::Ia5;
    default:
      return StringType::Other;
  }
}

std::string dotted(const ASN1_OBJECT* object) {
  char text[128];
  const int n = OBJ_obj2txt(text, sizeof text, object, 1);
  // OBJ_obj2txt returns the full length even when it had to cut the text, so the length is capped
  // at the 127 characters the buffer can hold.
  return n > 0 ? std::string(text, std::min<int>(n, sizeof text - 1)) : std::string();
}

// An ASN1_STRING is wrapped in an ASN1_TYPE because that encoder writes the tag matching the
// string's own type. Any failure gives empty bytes.
Bytes value_der(const ASN1_STRING* value) {
  std::unique_ptr<ASN1_TYPE, TypeFree> type(ASN1_TYPE_new());
  if (!type || ASN1_TYPE_set1(type.get(), ASN1_STRING_type(value), value) != 1) return {};
  // With a null pointer the encoder allocates the buffer itself, and it must be released with
  // OPENSSL_free.
  unsigned char* out = nullptr;
  const int n = i2d_ASN1_TYPE(type.get(), &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

Name read_name(const X509_NAME* name) {
  Name out;
  int current_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const int set = X509_NAME_ENTRY_set(entry);
    // OpenSSL keeps the attributes in one flat list with a set number on each; a change of number
    // starts a new RDN. Set numbers 0, 1, 1, 2 give three RDNs, the second with two attributes.
    if (out.empty() || set != current_set) out.emplace_back();
    current_set = set;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    const auto* data = ASN1_STRING_get0_data(value);
    out.back().push_back({dotted(X509_NAME_ENTRY_get_object(entry)),
                          string_type(ASN1_STRING_type(value)),
                          Bytes(data, data + ASN1_STRING_length(value)), value_der(value)});
  }
  return out;
}

std::expected<time::Instant, ParseError> read_time(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) {
    return std::unexpected(ParseError{"invalid validity time"});
  }
  // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
  const std::chrono::year_month_day date{std::chrono::year(tm.tm_year + 1900),
                                         std::chrono::month(tm.tm_mon + 1),
                                         std::chrono::day(tm.tm_mday)};
  const auto seconds = std::chrono::sys_days(date).time_since_epoch() +
                       std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min) +
                       std::chrono::seconds(tm.tm_sec);
  return time::Instant(std::chrono::duration_cast<std::chrono::microseconds>(seconds));
}

}  // namespace

std::expected<Certificate, ParseError> Certificate::parse(ByteView der) {
  const unsigned char* cursor = der.data();
  std::unique_ptr<X509, X509Free> x(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
  if (!x) return std::unexpected(ParseError{openssl_error("not a DER certificate")});
  // d2i_X509 moves the cursor past what it decoded, so any other position than the end means extra
  // bytes.
  if (cursor != der.data() + der.size()) {
    return std::unexpected(ParseError{"trailing bytes after the certificate"});
  }
  Certificate cert;
  cert.subject_ = read_name(X509_get_subject_name(x.get()));
  cert.issuer_ = read_name(X509_get_issuer_name(x.get()));
  auto from = read_time(X509_get0_notBefore(x.get()));
  if (!from) return std::unexpected(from.error());
  auto to = read_time(X509_get0_notAfter(x.get()));
  if (!to) return std::unexpected(to.error());
  cert.not_before_ = *from;
  cert.not_after_ = *to;
  return cert;
}

}  // namespace kalvex::x509

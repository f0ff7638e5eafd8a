#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::x509 {

// How an attribute value is encoded; Other covers every type shown in hex.
enum class StringType { Utf8, Printable, Teletex, Ia5, Other };

// One attribute of a distinguished name, as encoded.
struct NameAttribute {
  std::string oid;  // dotted form, "2.5.4.3"
  StringType type;
  Bytes value;      // the string's content octets
  Bytes value_der;  // the whole value's DER (tag, length, content)

  bool operator==(const NameAttribute&) const = default;
};

// A relative distinguished name: one or more attributes (multi-valued).
using Rdn = std::vector<NameAttribute>;

// A distinguished name in encoding order.
using Name = std::vector<Rdn>;

// RFC 4514 text: RDNs from the last encoded to the first joined by commas,
// the attributes of one RDN by plus signs; each as its short name in capitals
// (CN, O, OU, C, L, ST, SERIALNUMBER, ...) and its escaped text when the value
// is a UTF8String, PrintableString, TeletexString or IA5String, otherwise the
// dotted type and "#" with the lower-case hex of the value's DER.
std::string rfc4514(const Name& name);

// The short name of an attribute type, none for types without one here.
std::optional<std::string> short_name(const std::string& oid);

// A value escaped as RFC 4514 prescribes.
std::string escape_value(const std::string& text);

}  // namespace kalvex::x509

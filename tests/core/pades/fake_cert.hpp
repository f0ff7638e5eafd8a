#pragma once

#include <string_view>

#include "base/bytes.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::testing {

// A certificate that has the structure of one and the given names and serial,
// with no valid signature: enough for code that only reads fields.
inline Bytes fake_cert(std::string_view subject_cn, std::string_view issuer_cn,
                       ByteView serial = as_bytes("\x01")) {
  using namespace asn1;
  auto name = [](std::string_view cn) {
    return sequence(
        {tlv(tag::kSet, sequence({*oid("2.5.4.3"), tlv(tag::kUtf8String, as_bytes(cn))}))});
  };
  const Bytes alg = sequence({*oid("1.2.840.113549.1.1.11"), null_value()});
  const Bytes validity =
      sequence({tlv(0x17, as_bytes("260101000000Z")), tlv(0x17, as_bytes("270101000000Z"))});
  const Bytes spki = sequence({sequence({*oid("1.2.840.113549.1.1.1"), null_value()}),
                               tlv(tag::kBitString, as_bytes(std::string_view("\0\0", 2)))});
  const Bytes tbs = sequence({tlv(tag::context(0), small_integer(2)), tlv(tag::kInteger, serial),
                              alg, name(issuer_cn), validity, name(subject_cn), spki});
  return sequence({tbs, alg, tlv(tag::kBitString, as_bytes(std::string_view("\0\0", 2)))});
}

}  // namespace kalvex::testing

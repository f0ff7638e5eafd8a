#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// A signature field of the document's form that holds a value (/V), read
// or not.
struct SignatureField {
  kalvex::pdf::Ref field;
  // The widget annotations that show it: the field itself when it is one,
  // and its kids that are widgets and not fields.
  std::vector<kalvex::pdf::Ref> widgets;
  // The signature dictionary; none when /V is written in place.
  std::optional<kalvex::pdf::Ref> value;
  // Its /ByteRange when the value is a dictionary and that is four
  // non-negative integers, and the bytes of its /Contents when that is a
  // string.
  std::optional<std::array<std::uint64_t, 4>> byte_range;
  std::optional<Bytes> contents;
  // Its /Type is DocTimeStamp or its /SubFilter ETSI.RFC3161.
  bool is_doc_timestamp = false;
};

// The signature fields (/FT /Sig, inherited from parent fields) of the
// AcroForm's field tree that have a /V, in tree order. The walk is
// bounded in depth and size and visits each object once.
std::vector<SignatureField> signature_fields(const kalvex::pdf::Document& doc);

}  // namespace kalvex::verify::pdf

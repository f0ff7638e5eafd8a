#pragma once

#include <cstdint>

#include "platform/pdf/document.hpp"
#include "platform/pdf/value.hpp"

namespace kalvex::verify::pdf {

// What other tools' long-term-validation steps update beside the validation
// data they add: the document information dictionary (/ModDate, /Producer)
// and the catalog's XMP metadata stream. Neither changes what a page shows.
// Each rule takes the object as the signed revision held it (null when the
// number is new there) and as the whole file holds it.

// An information dictionary whose values are all direct strings, names,
// numbers or booleans, replacing none or a dictionary.
bool info_update_allowed(const kalvex::pdf::Value* before, const kalvex::pdf::Value& after);

// A /Type /Metadata /Subtype /XML stream whose dictionary references
// nothing, replacing none or a /Type /Metadata stream.
bool xmp_update_allowed(const kalvex::pdf::Value* before, const kalvex::pdf::Value& after);

// Whether the signed revision's document uses object `number` for more than
// metadata: reached from its catalog other than through the catalog's own
// /Metadata entry. An object a page, a form or an action also uses is no
// metadata, whatever it looks like. A document too large to walk counts as
// using it.
bool used_beyond_metadata(const kalvex::pdf::Document& signed_revision, std::uint32_t number);

}  // namespace kalvex::verify::pdf

#pragma once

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

}  // namespace kalvex::verify::pdf

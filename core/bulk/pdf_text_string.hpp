#pragma once

#include <string>
#include <string_view>

namespace kalvex::bulk::scan {

// A PDF text string as UTF-8: UTF-16 big-endian after the byte-order mark
// FE FF (an odd final byte dropped, an unpaired surrogate as U+FFFD),
// otherwise one character per byte (ISO 8859-1).
std::string decode_pdf_text_string(std::string_view bytes);

}  // namespace kalvex::bulk::scan

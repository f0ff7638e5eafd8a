#pragma once

#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::verify::zip {

// A stored file name as UTF-8, ill-formed sequences replaced by U+FFFD.
std::string decode_name(ByteView stored);

// Whether a decoded name may reach a note: no control character (U+0000 to
// U+001F, U+007F), no line or paragraph separator, no bidirectional control
// (U+202A to U+202E, U+2066 to U+2069), any of which could make one note
// read as another.
bool is_displayable_name(const std::string& name);

// Whether every extractor writes the entry where its name says: no empty,
// "." or ".." segment (a directory entry's final "/" aside), no leading "/",
// no backslash and no drive letter, any of which lets an extractor that
// normalises names put the entry somewhere else, over another entry.
bool is_plain_path(std::string_view name);

}  // namespace kalvex::verify::zip

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::base64 {

// Standard alphabet with '=' padding.
std::string encode(ByteView bytes);
// Appends the encoding to `out`, for a large text built without a copy.
void append_encoded(std::string& out, ByteView bytes);

// Strict: standard alphabet only, length a multiple of four, padding only at
// the end, no white space and no set bits after the last full byte (so every
// byte string has exactly one accepted text).
std::optional<Bytes> decode(std::string_view text);

}  // namespace kalvex::base64

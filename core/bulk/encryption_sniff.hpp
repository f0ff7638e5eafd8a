#pragma once

#include "base/bytes.hpp"

namespace kalvex::bulk::pipeline {

// Whether the bytes hold "/Encrypt" followed by an indirect reference
// ("/Encrypt 5 0 R"), the way a trailer points at its encryption dictionary.
// An inline dictionary and longer names such as /EncryptMetadata do not count.
bool looks_encrypted(ByteView bytes);

}  // namespace kalvex::bulk::pipeline

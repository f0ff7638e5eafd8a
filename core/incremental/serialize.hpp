#pragma once

#include <cstdint>

#include "base/bytes.hpp"
#include "platform/pdf/value.hpp"

// The byte form of PDF values written back into an appended revision.
namespace kalvex::incremental {

// 0x21..0x7E except the delimiters and "#"; every other name byte is #XX.
bool is_regular_name_byte(std::uint8_t byte);

void serialize_into(const pdf::Value& value, Bytes& out);
// <</Key value/Key value>>, no separator between entries.
void serialize_dict(const pdf::Dict& dict, Bytes& out);
// "N G obj\n" value "\nendobj\n"; objects keep the generation they were stored with.
Bytes serialize_indirect(pdf::Ref ref, const pdf::Value& value);

}  // namespace kalvex::incremental

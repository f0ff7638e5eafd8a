#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

// Writes ZIP archives byte by byte, so that a test can put any value into
// any field.
namespace kalvex::testing::zip {

struct Member {
  std::string name;
  Bytes content;             // uncompressed
  std::uint16_t method = 0;  // 8: deflated here
  bool descriptor = false;   // flag bit 3 and a data descriptor after the data
  bool descriptor_signature = true;
  bool listed = true;            // false: no central header, so the entry hides in the file
  Bytes extra = {};              // the extra-field block of the local header
  bool extra_in_central = true;  // and of the central one
};

// The archive and where its parts start, for patching fields afterwards.
struct Archive {
  Bytes bytes;
  std::vector<std::size_t> local;    // local header offsets
  std::vector<std::size_t> central;  // central header offsets of the listed members
  std::size_t end = 0;               // end record offset
};

// Members in order, the central directory and the end record with `comment`.
Archive write(const std::vector<Member>& members, const std::string& comment = "");

Bytes raw_deflate(ByteView data);
// An Info-ZIP Unicode Path extra field naming `name`.
Bytes unicode_path_field(const std::string& name, std::string_view stored);
std::uint32_t crc(ByteView data);

void put_u16(Bytes& bytes, std::size_t at, std::uint16_t value);
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value);

}  // namespace kalvex::testing::zip

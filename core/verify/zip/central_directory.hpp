#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/zip/error.hpp"

namespace kalvex::verify::zip {

inline constexpr std::size_t kMaxEntries = 4096;
// The most entry data one archive may hold, and one entry may declare.
inline constexpr std::uint64_t kMaxDataBytes = 536'870'912;
// The end record's fixed part; its comment follows.
inline constexpr std::size_t kEndRecordSize = 22;

// The end-of-central-directory record.
struct EndRecord {
  std::size_t offset = 0;
  std::uint16_t entry_count = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  std::uint16_t comment_length = 0;
};

// One central-directory header, its name a view into the file.
struct CentralHeader {
  ByteView name_bytes;
  std::string name;  // decoded
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint32_t local_offset = 0;
};

struct CentralDirectory {
  EndRecord end;
  std::vector<CentralHeader> headers;
  std::size_t headers_end = 0;       // where the last header's comment ends
  std::uint64_t declared_total = 0;  // the uncompressed sizes together
};

// The end record and every central-directory header it announces, each
// header checked as it is read (its flags, ZIP64 markers, declared size
// against the limits, name bounds, name characters and segments, extra
// fields, duplicates).
Result<CentralDirectory> read_central_directory(ByteView file);

}  // namespace kalvex::verify::zip

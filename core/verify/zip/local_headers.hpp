#pragma once

#include <cstddef>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/zip/central_directory.hpp"
#include "core/verify/zip/error.hpp"

namespace kalvex::verify::zip {

// Where one entry lies in the file: its local header, its data, and the end
// of its data descriptor (the data's end when it has none).
struct EntrySpan {
  std::size_t start = 0;
  std::size_t data_start = 0;
  std::size_t data_end = 0;
  std::size_t end = 0;
};

// The local header of each central header, in central order: within the
// file, with the signature, and agreeing with the central header on name,
// method, encryption and descriptor flags, and on CRC-32 and sizes (in the
// local header, or in the data descriptor when flag bit 3 says so).
Result<std::vector<EntrySpan>> read_local_headers(ByteView file,
                                                  const std::vector<CentralHeader>& headers);

// The entries, sorted by offset, start at 0 and follow each other without a
// gap or overlap; the central directory follows the last one with the size
// the end record states, then the end record, whose comment ends the file.
Result<void> check_layout(const CentralDirectory& directory, std::vector<EntrySpan> spans,
                          std::size_t file_size);

}  // namespace kalvex::verify::zip

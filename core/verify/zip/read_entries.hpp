#pragma once

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/zip/entry_data.hpp"
#include "core/verify/zip/error.hpp"

namespace kalvex::verify::zip {

struct Entry {
  std::string name;  // the stored name as UTF-8, ill-formed sequences replaced by U+FFFD
  EntryData data;    // uncompressed
};

// The entries of an archive and the comment of its end record. Stored
// entries are views into the file, so the file must outlive them.
struct Archive {
  std::vector<Entry> entries;
  ByteView comment;  // into the file
};

// Every entry of a ZIP archive held in memory, in central-directory order.
// What is read is what any unzip tool extracts: all headers are checked
// before anything is inflated, the declared sizes against the limits and a
// ratio cap, the local headers against the central ones, the layout for
// hidden or shared bytes, and each entry's data against its CRC-32. The first
// failing check gives the error.
Result<Archive> read_archive(ByteView file);

// The entries of read_archive alone, each holding its bytes.
Result<std::vector<Entry>> read_entries(ByteView file);

}  // namespace kalvex::verify::zip

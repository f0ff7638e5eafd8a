#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/dss/dss_material.hpp"
#include "core/verify/pdf/signature_instance.hpp"

namespace kalvex::verify::pdf {

// At most this many entries of a file are kept, the first in order.
inline constexpr std::size_t kMaxEntries = 100;

// The signatures of one PDF and what verifying them needs of the file.
struct PdfSignatures {
  // The signatures found by the byte scan and the dictionaries that fail it,
  // in file order, then the /V of every signature field that none of them
  // stands for, in field-tree order; at most kMaxEntries.
  std::vector<SignatureEntry> entries;
  // How many entries there were before the cut.
  std::size_t found = 0;
  // "Dosyada {n} imza bulundu; yalnızca ilk 100 imza doğrulandı." when
  // entries were cut; none otherwise.
  std::optional<std::string> note;
  // The document security store of the whole file.
  dss::DssMaterial dss;
};

// Finds the signatures of a PDF. Never fails: unreadable parts give format
// failure entries or none. The instances hold views of `pdf`, which must
// outlive them.
PdfSignatures discover_signatures(ByteView pdf);

}  // namespace kalvex::verify::pdf

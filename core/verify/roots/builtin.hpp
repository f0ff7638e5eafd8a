#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::roots {

// One built-in anchor: its label and the certificate as stored (DER or PEM).
struct EmbeddedRoot {
  std::string_view label;
  ByteView bytes;
};

// The 45 built-in anchors in table order: the Turkish providers (rows 1-35),
// the EU set (36-41), two further public roots (42-43) and the organisation's
// seal and root (44-45).
std::span<const EmbeddedRoot> embedded_roots();

// The runs of the table as DER, each row through normalize_to_der (a row that
// gives none is left out). Built afresh on every call.
std::vector<Bytes> trusted_root_ders();         // rows 1-35
std::vector<Bytes> eu_trusted_root_ders();      // rows 36-41
std::vector<Bytes> kalvex_trusted_root_ders();  // rows 44-45
std::vector<Bytes> all_trusted_root_ders();     // rows 1-45

}  // namespace kalvex::verify::roots

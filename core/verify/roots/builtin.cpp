/*
 * Cuts row ranges out of the embedded root table and converts each row to DER; the public
 * functions differ only in their bounds.
 */
#include "core/verify/roots/builtin.hpp"

#include "core/verify/roots/normalize.hpp"

namespace kalvex::verify::roots {
namespace {

// Rows `first` to `last` (1-based, inclusive) as DER.
std::vector<Bytes> rows(std::size_t first, std::size_t last) {
  std::vector<Bytes> ders;
  const auto table = embedded_roots();
  for (std::size_t row = first; row <= last && row <= table.size(); ++row) {
    // A skipped row leaves no gap, so positions in the result can shift against row numbers.
    if (auto der = normalize_to_der(table[row - 1].bytes)) ders.push_back(std::move(*der));
  }
  return ders;
}

}  // namespace

std::vector<Bytes> trusted_root_ders() { return rows(1, 35); }
std::vector<Bytes> eu_trusted_root_ders() { return rows(36, 41); }
std::vector<Bytes> kalvex_trusted_root_ders() { return rows(44, 45); }
std::vector<Bytes> all_trusted_root_ders() { return rows(1, 45); }

}  // namespace kalvex::verify::roots

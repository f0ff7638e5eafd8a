/*
 * Supplies the timestamp anchors by handing on the complete built-in list.
 */
#include "core/verify/roots/tsa_roots.hpp"

#include "core/verify/roots/builtin.hpp"

namespace kalvex::verify::tsa_roots {

std::vector<Bytes> trusted_tsa_root_ders() { return roots::all_trusted_root_ders(); }

}  // namespace kalvex::verify::tsa_roots

/*
 * Keeps the names of each vendor in one constant table, which serves both the lookup by vendor and
 * the search by serial name.
 */
#include "core/pkcs11/vendor.hpp"

#include <array>

namespace kalvex::pkcs11 {
namespace {

struct Names {
  ModuleVendor vendor;
  std::string_view serial;
  std::string_view display;
  std::string_view value;
};

// The enum value is the row index, so rows must stand in enum order: EgmSm has the value 4 and
// needs the fifth row. A new vendor needs its row at the matching position.
constexpr std::array<Names, 6> kNames{{
    {ModuleVendor::Akis, "akis", "AKİS (TÜBİTAK)", "Akis"},
    {ModuleVendor::Etugra, "etugra", "E-Tuğra", "Etugra"},
    {ModuleVendor::Turktrust, "turktrust", "TürkTrust", "Turktrust"},
    {ModuleVendor::Eguven, "eguven", "E-Güven", "Eguven"},
    {ModuleVendor::EgmSm, "egmsm", "EGM-SM", "EgmSm"},
    {ModuleVendor::Unknown, "unknown", "PKCS#11 modülü", "Unknown"},
}};

const Names& names(ModuleVendor vendor) { return kNames[static_cast<std::size_t>(vendor)]; }

}  // namespace

std::string_view serial_name(ModuleVendor vendor) { return names(vendor).serial; }
std::string_view display_name(ModuleVendor vendor) { return names(vendor).display; }
std::string_view value_name(ModuleVendor vendor) { return names(vendor).value; }

std::optional<ModuleVendor> vendor_from_serial(std::string_view serial) {
  for (const Names& n : kNames) {
    // Compares bytes, so case matters: "AKIS" gives none.
    if (n.serial == serial) return n.vendor;
  }
  return std::nullopt;
}

}  // namespace kalvex::pkcs11

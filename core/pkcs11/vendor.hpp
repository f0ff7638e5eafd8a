#pragma once

#include <optional>
#include <string_view>

namespace kalvex::pkcs11 {

// The vendor family of a PKCS#11 module; the order is part of the contract.
enum class ModuleVendor { Akis, Etugra, Turktrust, Eguven, EgmSm, Unknown };

// "akis", "etugra", "turktrust", "eguven", "egmsm", "unknown".
std::string_view serial_name(ModuleVendor vendor);
// "AKİS (TÜBİTAK)", "E-Tuğra", ..., "PKCS#11 modülü": what the page shows.
std::string_view display_name(ModuleVendor vendor);
// "Akis", "EgmSm", ...: what the log shows.
std::string_view value_name(ModuleVendor vendor);

// The vendor for an exact serial name; none for anything else.
std::optional<ModuleVendor> vendor_from_serial(std::string_view serial);

}  // namespace kalvex::pkcs11

#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/pkcs11/vendor.hpp"

namespace kalvex::pkcs11::discovery {

// One module to try.
struct DetectedModule {
  std::filesystem::path path;
  ModuleVendor vendor;

  bool operator==(const DetectedModule&) const = default;
};

// A row of the fixed table of module files the vendors' middleware installs.
struct Candidate {
  std::string_view path;
  ModuleVendor vendor;
};

// This platform's table, in the order modules are tried.
std::span<const Candidate> default_candidates();

// The modules to try: the module the user approved (vendor Unknown) first,
// while its path still passes the manual path rules before and after
// canonicalisation and its file still has the recorded SHA-256; then every
// candidate whose path exists. Never fails; problems only shorten the list.
std::vector<DetectedModule> discover_modules();

// The same with the table and the configuration file given (tests).
std::vector<DetectedModule> discover_modules(std::span<const Candidate> candidates,
                                             const std::optional<std::filesystem::path>& config);

// The candidates whose path exists (following links), in table order.
std::vector<DetectedModule> discover_with_candidates(std::span<const Candidate> candidates);

// Writes the manual_pkcs11_module_autoloaded audit entry at most once per
// process and module hash, even when the write fails.
void audit_config_override_autoloaded(std::string_view sha256);

}  // namespace kalvex::pkcs11::discovery

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pkcs11/cert_info.hpp"
#include "core/pkcs11/discovery.hpp"
#include "core/pkcs11/vendor.hpp"

namespace kalvex::worker {

// Where a listed certificate lives.
struct CertRoute {
  std::filesystem::path module;
  std::uint64_t slot_id = 0;
  pkcs11::ModuleVendor vendor = pkcs11::ModuleVendor::Unknown;

  bool operator==(const CertRoute&) const = default;
};

// The merged result of one listing over every module.
struct CertListing {
  std::vector<pkcs11::CertInfo> certificates;         // modules in order, each thumbprint once
  std::unordered_map<std::string, CertRoute> routes;  // by thumbprint
  bool answered = false;  // some module listed (even nothing) or timed out
};

inline constexpr std::chrono::seconds kListChildLimit{12};

// What a listing may be given instead of its defaults (tests).
struct ListingOptions {
  std::optional<std::vector<pkcs11::discovery::DetectedModule>> modules;  // else discover_modules
  std::optional<std::filesystem::path> executable;  // else the running executable
  std::chrono::seconds limit = kListChildLimit;
};

// Lists every module in a child process of the program, one after the
// other, and merges the lists. Never fails as a whole: a module that fails is
// logged (at warn level the first time per path in the process) and skipped.
CertListing list_certs_via_subprocesses(const ListingOptions& options = {});

// Reads the list between the markers of a listing child's standard output:
// the first begin marker and the last end marker. Errors are the detail texts
// of a failed module.
std::expected<std::vector<pkcs11::CertInfo>, std::string> parse_list_output(ByteView out);

}  // namespace kalvex::worker

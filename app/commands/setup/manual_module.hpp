#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/pkcs11/cert_info.hpp"

namespace kalvex::commands::setup {

enum class ManualModuleKind { Ok, NoToken, LoadFailed, RejectedPath };

// The outcome of examining a module file the user picked. Only Ok pins it.
struct ManualModuleResult {
  ManualModuleKind kind;
  std::vector<pkcs11::CertInfo> certs;  // Ok
  std::string message;                  // LoadFailed, RejectedPath: Turkish text

  bool operator==(const ManualModuleResult&) const = default;
};

// The reply to the page: {"kind":"ok","certs":[CertDto...]}, {"kind":"noToken"},
// {"kind":"loadFailed","message":...} or {"kind":"rejectedPath","message":...}.
nlohmann::ordered_json manual_module_result_json(const ManualModuleResult& result);

inline constexpr std::chrono::seconds kProbeLimit{15};

// What the command may be given instead of its defaults (tests).
struct ManualModuleOptions {
  std::optional<std::filesystem::path> executable;  // the probe child; else this program
  std::chrono::seconds limit = kProbeLimit;
};

// The body of set_manual_module_path (blocking; the dispatcher runs it on a
// blocking task). Checks the path before and after canonicalisation, probes
// the canonical file in a child process of the program, and on success
// records the path and SHA-256 in config.json and the approval in the audit
// log. The file is hashed before and after the probe and pinned only when
// both digests agree, so the file pinned is the file that was probed.
ManualModuleResult set_manual_module_path(const std::filesystem::path& path,
                                          const ManualModuleOptions& options = {});

}  // namespace kalvex::commands::setup

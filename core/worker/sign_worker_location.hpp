#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kalvex::worker {

// The path looked at when no usable sign-worker was found, for the error text.
struct SignWorkerMissing {
  std::string path;
};

// The sign-worker to run, always by absolute path: KALVEX_SIGN_WORKER when it
// names an existing regular executable file by absolute path (its use logged
// at warn level), else "sign-worker" beside the running executable. A value
// of that variable that does not qualify is refused rather than looked up.
// The bare name is never run, so no PATH entry can receive a PIN.
std::expected<std::filesystem::path, SignWorkerMissing> locate_sign_worker();

// The same decision for a given variable value and running executable, for
// callers and tests that know both.
std::expected<std::filesystem::path, SignWorkerMissing> locate_sign_worker(
    const std::optional<std::string>& override_value,
    const std::optional<std::filesystem::path>& running_executable);

}  // namespace kalvex::worker

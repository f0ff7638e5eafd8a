/*
 * Picks the sign-worker's path from an override value or from the running executable's directory;
 * either candidate must pass is_runnable_file. The overload without parameters gathers both inputs
 * from the process and leaves the decision to the other one. Refusals go through missing, which
 * logs the path and returns it as the error.
 */
#include "core/worker/sign_worker_location.hpp"

#include <unistd.h>

#include <cstdlib>

#include "base/utf8.hpp"
#include "core/token_child/protocol.hpp"
#include "platform/log/log.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::worker"};

// The error_code overload gives false for a path that cannot be examined instead of throwing.
// Symbolic links are followed, so a link to an executable file passes.
bool is_runnable_file(const std::filesystem::path& path) {
  std::error_code ec;
  return path.is_absolute() && std::filesystem::is_regular_file(path, ec) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::unexpected<SignWorkerMissing> missing(const std::string& path) {
  kLog.error("sign-worker binary not found at {:?}", path);
  return std::unexpected(SignWorkerMissing{path});
}

}  // namespace

std::expected<std::filesystem::path, SignWorkerMissing> locate_sign_worker(
    const std::optional<std::string>& override_value,
    const std::optional<std::filesystem::path>& running_executable) {
  if (override_value && utf8::is_valid(*override_value)) {
    const std::filesystem::path path(*override_value);
    if (!is_runnable_file(path)) return missing(*override_value);
    kLog.warn("using the sign-worker named by {}: {:?}", token_child::kSignWorkerVariable,
              *override_value);
    return path;
  }
  // Without a directory to look in there is no full path to report, so the error carries the bare
  // file name.
  if (!running_executable || !running_executable->has_parent_path()) {
    return missing(std::string(token_child::kSignWorkerFileName));
  }
  const std::filesystem::path beside =
      running_executable->parent_path() / token_child::kSignWorkerFileName;
  if (!is_runnable_file(beside)) return missing(beside.string());
  return beside;
}

std::expected<std::filesystem::path, SignWorkerMissing> locate_sign_worker() {
  std::optional<std::string> override_value;
  if (const char* value = std::getenv(std::string(token_child::kSignWorkerVariable).c_str())) {
    override_value = value;
  }
  std::optional<std::filesystem::path> running;
  // A failure here is not reported at once: it leaves the value empty, which matters only when no
  // override decides the path.
  if (auto exe = process::current_executable()) running = std::move(*exe);
  return locate_sign_worker(override_value, running);
}

}  // namespace kalvex::worker

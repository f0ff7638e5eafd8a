#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/file.hpp"
#include "base/time.hpp"
#include "core/audit/entry.hpp"
#include "core/audit/error.hpp"

namespace kalvex::audit {

inline constexpr std::string_view kAuditFileName = "audit.log";

// audit.log in a directory, open for appending. Each writer opens its own
// handle for one entry; a handle's lock orders only its own appends, while
// rotations of all handles in the process are serialised by a shared lock.
class AuditLog {
 public:
  static constexpr std::uint64_t kMaxBytes = 10 * 1024 * 1024;
  static constexpr std::int64_t kMaxAgeDays = 30;
  static constexpr std::uint32_t kMaxArchives = 3;

  // Creates the directory (mode 0700 when this call makes it), opens
  // audit.log with mode 0600 and rotates it when it is past the size limit or
  // its first entry is older than the age limit by `clock`.
  static AuditResult<AuditLog> open(const std::filesystem::path& dir,
                                    const time::Clock& clock = time::system_clock());

  // Appends the entry's line in one write; rotates once the file has grown
  // past the size limit, so the entry just written ends up in audit.log.1.
  AuditResult<void> write(const AuditEntry& entry);

  // Shifts audit.log.1..2 to .2..3 (dropping the old .3 and any stray .4 and
  // .5), renames audit.log to .1 and starts a fresh audit.log.
  AuditResult<void> rotate_now();

  const std::filesystem::path& path() const { return path_; }

 private:
  AuditLog(std::filesystem::path path, file::UniqueFd file);
  AuditResult<void> rotate_locked();

  std::filesystem::path path_;
  std::unique_ptr<std::mutex> lock_;
  file::UniqueFd file_;
};

// "<log path>.<n>".
std::filesystem::path archive_path(const std::filesystem::path& log_path, std::uint32_t n);

// Opens for appending, creating the file, and sets its mode to 0600.
AuditResult<file::UniqueFd> open_append(const std::filesystem::path& path);

// The current UTC time as RFC 3339 text, a fraction only when there is one.
std::string now_utc_rfc3339();

}  // namespace kalvex::audit

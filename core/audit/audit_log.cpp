/*
 * Keeps an append-only audit log and moves it through numbered archives once it grows too large
 * or, when opened, too old. A write appends under the handle's own lock, releases it, then checks
 * the size under the process-wide rotation lock. Whoever rotates takes the rotation lock first and
 * the handle lock second; this order must stay the same everywhere to avoid a deadlock. Sizes are
 * read by path, so a handle sees what another one has already rotated.
 */
#include "core/audit/audit_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/file.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace kalvex::audit {
namespace {

// 31 * 86400 = 2678400 seconds: a first entry aged 30 days 23:59:59 stays, and one aged exactly 31
// days rotates.
constexpr std::int64_t kMaxAgeSeconds = (AuditLog::kMaxAgeDays + 1) * 86400;

// Two handles that pass a limit at the same moment must not both move the
// archives; each re-checks the limit under this lock before it rotates.
std::mutex& rotation_lock() {
  static std::mutex m;
  return m;
}

// lstat does not follow links, so a dangling symbolic link counts as existing and is moved or
// removed like a file.
bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> size_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::string errno_text(int error) { return IoError::from_errno(error).text; }

// The first line of the file, read up to its line feed.
std::optional<std::string> first_line(const std::filesystem::path& path) {
  file::UniqueFd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.get() < 0) return std::nullopt;
  std::string line;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(f.get(), chunk, sizeof chunk);
    // A signal interrupted the read before any data arrived, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return line;
    const std::string_view got(chunk, static_cast<std::size_t>(n));
    const std::size_t feed = got.find('\n');
    // When no feed is found, `feed` is npos and substr takes the whole chunk.
    line.append(got.substr(0, feed));
    // The size bound keeps a file without line feeds from being read into memory whole.
    if (feed != std::string_view::npos || line.size() > AuditLog::kMaxBytes) return line;
  }
}

// When the first entry was written, if its line is an object with a valid
// `ts` time; anything else disables the age rule.
std::optional<time::Instant> first_entry_time(const std::filesystem::path& path) {
  const auto line = first_line(path);
  if (!line) return std::nullopt;
  const auto parsed = json::parse(text::trim(*line));
  if (!parsed) return std::nullopt;
  const auto ts = json::get_string(parsed->value, "ts");
  return time::parse_rfc3339(ts ? *ts : "");
}

bool too_old(const std::filesystem::path& path, const time::Clock& clock) {
  const auto first = first_entry_time(path);
  // An unreadable first entry counts as not too old, leaving rotation to the size limit.
  if (!first) return false;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(clock() - *first).count();
  return age >= kMaxAgeSeconds;
}

AuditResult<void> rename_or_fail(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(AuditError{AuditErrorKind::Rotation, {}, errno_text(errno)});
  }
  return {};
}

}  // namespace

std::filesystem::path archive_path(const std::filesystem::path& log_path, std::uint32_t n) {
  std::filesystem::path archive = log_path;
  archive += '.' + std::to_string(n);
  return archive;
}

AuditResult<file::UniqueFd> open_append(const std::filesystem::path& path) {
  // O_APPEND puts each write at the current end of the file, so separate handles do not overwrite
  // each other's lines.
  file::UniqueFd f{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)};
  // The mode given to open applies only to a file it creates, and the umask can narrow it; fchmod
  // also sets it on an existing file.
  if (f.get() < 0 || ::fchmod(f.get(), 0600) != 0) {
    return std::unexpected(AuditError::io(path.string(), errno_text(errno)));
  }
  return f;
}

std::string now_utc_rfc3339() { return time::rfc3339_utc(time::system_now()); }

AuditLog::AuditLog(std::filesystem::path path, file::UniqueFd file)
    : path_(std::move(path)), lock_(std::make_unique<std::mutex>()), file_(std::move(file)) {}

AuditResult<AuditLog> AuditLog::open(const std::filesystem::path& dir, const time::Clock& clock) {
  if (auto made = file::create_dirs(dir, 0700); !made) {
    return std::unexpected(AuditError::io(dir.string(), made.error().text));
  }
  const std::filesystem::path path = dir / kAuditFileName;
  auto file = open_append(path);
  if (!file) return std::unexpected(file.error());
  AuditLog log(path, std::move(*file));

  // Held from the size check to the end of the rotation, so another handle cannot rotate in
  // between.
  std::lock_guard rotating(rotation_lock());
  const auto size = size_of(path);
  // An empty log has nothing to archive and no first entry to date.
  if (!size || *size == 0) return log;
  if (*size > kMaxBytes || too_old(path, clock)) {
    if (auto rotated = log.rotate_locked(); !rotated) return std::unexpected(rotated.error());
  }
  return log;
}

AuditResult<void> AuditLog::write(const AuditEntry& entry) {
  const auto line = entry_line(entry);
  if (!line) return std::unexpected(line.error());
  {
    // This scope must end before the rotation check: rotate_locked takes the same mutex again, and
    // std::mutex is not recursive.
    std::lock_guard lock(*lock_);
    if (auto written = file::write_fd(file_.get(), as_bytes(*line)); !written) {
      return std::unexpected(AuditError::io(path_.string(), written.error().text));
    }
  }
  std::lock_guard rotating(rotation_lock());
  const auto size = size_of(path_);
  // A log of exactly 10485760 bytes stays; one byte more rotates it.
  if (!size || *size <= kMaxBytes) return {};
  // An error from here concerns the rotation; the entry is already written, so repeating the write
  // would duplicate it.
  return rotate_locked();
}

AuditResult<void> AuditLog::rotate_now() {
  std::lock_guard rotating(rotation_lock());
  return rotate_locked();
}

// The caller must hold rotation_lock() and must not hold lock_. A failing step returns at once,
// leaving the earlier moves in place.
AuditResult<void> AuditLog::rotate_locked() {
  std::lock_guard lock(*lock_);
  // Goes from the oldest down, so each target has been vacated: .2 moves to .3, then .1 to .2. The
  // reverse order would overwrite .2 before it was saved.
  for (std::uint32_t k = kMaxArchives; k >= 2; --k) {
    const auto older = archive_path(path_, k);
    const auto newer = archive_path(path_, k - 1);
    if (!path_exists(newer)) continue;
    if (path_exists(older) && ::unlink(older.c_str()) != 0) {
      return std::unexpected(AuditError{AuditErrorKind::Rotation, {}, errno_text(errno)});
    }
    if (auto moved = rename_or_fail(newer, older); !moved) return moved;
  }
  // Clears .4 and .5; the result is ignored because these files are normally absent.
  for (std::uint32_t k = kMaxArchives + 1; k <= kMaxArchives + 2; ++k) {
    ::unlink(archive_path(path_, k).c_str());
  }
  if (path_exists(path_)) {
    if (auto moved = rename_or_fail(path_, archive_path(path_, 1)); !moved) return moved;
  }
  // The path is free after the rename, so this creates a new file.
  auto fresh = open_append(path_);
  if (!fresh) {
    return std::unexpected(AuditError{AuditErrorKind::Rotation, {}, display(fresh.error())});
  }
  // Until this assignment the handle still refers to the renamed file, since a rename does not
  // affect open descriptors.
  file_ = std::move(*fresh);
  return {};
}

}  // namespace kalvex::audit

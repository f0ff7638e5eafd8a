/*
 * Writes log bytes to a file that is replaced by a new one when the UTC date changes or the size
 * limit is reached. start() picks the file to continue and opens it; from then on each pass of
 * write() calls roll_if_due() first and then adds what was written to the tracked size. The lock
 * guards the shared RollState, so roll_if_due() must be called with it held.
 */
#include "app/logging/rolling_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "app/logging/log_files.hpp"
#include "base/file.hpp"

namespace kalvex::logging {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares against max - b because a + b itself could wrap around before it was tested.
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

void prune(const std::filesystem::path& dir) { prune_matching(dir, kLogFilePrefix, kLogFilesKept); }

}  // namespace

RollState::~RollState() {
  if (fd >= 0) ::close(fd);
}

IoResult<void> RollState::open() {
  const auto path = dir / log_file_name(date, index);
  const int opened = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (opened < 0) return std::unexpected(IoError::from_errno(errno));
  // The old descriptor is closed only after the new one has opened, so a failed open leaves it
  // usable.
  if (fd >= 0) ::close(fd);
  fd = opened;
  struct stat st {};
  // A continued file counts with the bytes it already holds, so the roll limit also applies across
  // restarts.
  size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return {};
}

IoResult<std::shared_ptr<RollingWriter>> RollingWriter::start(const std::filesystem::path& dir,
                                                              time::Clock clock) {
  if (auto made = file::create_dirs(dir, 0700); !made) return std::unexpected(made.error());
  std::shared_ptr<RollingWriter> writer(new RollingWriter(std::move(clock)));
  RollState& state = writer->state_;
  state.dir = dir;
  state.date = date_of(time::rfc3339_utc(writer->clock_()));
  state.index = highest_index_for(dir, state.date);
  if (auto opened = state.open(); !opened) return std::unexpected(opened.error());
  // Pruned after opening, so that the file just created counts among those kept.
  prune(dir);
  return writer;
}

IoResult<void> RollingWriter::roll_if_due() {
  const std::string today = date_of(time::rfc3339_utc(clock_()));
  // The date is tested before the size, so a full file at a date change leads to index 0 of the
  // new date and not to the next index of the old one.
  if (today != state_.date) {
    state_.date = today;
    state_.index = 0;
  } else if (state_.size >= kRollBytes) {
    if (state_.index < std::numeric_limits<std::uint32_t>::max()) ++state_.index;
  } else {
    return {};
  }
  if (auto opened = state_.open(); !opened) return opened;
  prune(state_.dir);
  return {};
}

IoResult<void> RollingWriter::write(ByteView bytes) {
  while (!bytes.empty()) {
    std::lock_guard lock(lock_);
    // The limit is tested before the write and lines are not split for it: a file at 2,097,151
    // bytes still takes a whole line, and the next write rolls.
    if (auto rolled = roll_if_due(); !rolled) return rolled;
    if (state_.fd < 0) return {};
    const ssize_t n = ::write(state_.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::from_errno(errno));
    if (n == 0)
      return std::unexpected(IoError{std::make_error_code(std::errc::io_error), "write zero"});
    state_.size = saturating_add(state_.size, static_cast<std::uint64_t>(n));
    // write() may take only part of the bytes; the loop goes on with the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::filesystem::path RollingWriter::current_path() const {
  std::lock_guard lock(lock_);
  return state_.dir / log_file_name(state_.date, state_.index);
}

}  // namespace kalvex::logging

#include "app/commands/sign/hashed_read.hpp"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/thread/start.hpp"

namespace kalvex::commands::sign {
namespace {

// Large enough that the reader rarely wakes the hasher, small enough that
// the hasher starts soon after the first read.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// How far the reader has come: the number of bytes in `out` so far, or,
// negative, the errno it stopped with.
using Progress = std::atomic<std::int64_t>;

// One pread into `out` from `done` on, retried on EINTR: the bytes read, or
// the errno (EIO when the file ended early).
std::int64_t read_some(int fd, std::span<std::uint8_t> out, std::size_t done, std::size_t most) {
  const std::size_t want = std::min(most, out.size() - done);
  while (true) {
    const ssize_t n = ::pread(fd, out.data() + done, want, static_cast<off_t>(done));
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    return -(n < 0 ? errno : EIO);
  }
}

void read_ahead(int fd, std::span<std::uint8_t> out, Progress& progress) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::int64_t n = read_some(fd, out, done, kChunk);
    if (n < 0) {
      progress.store(n, std::memory_order_release);
      progress.notify_one();
      return;
    }
    done += static_cast<std::size_t>(n);
    progress.store(static_cast<std::int64_t>(done), std::memory_order_release);
    progress.notify_one();
  }
}

IoResult<void> hash_behind(std::span<const std::uint8_t> out, Progress& progress,
                           crypto::Hasher& hasher) {
  std::size_t hashed = 0;
  while (hashed < out.size()) {
    progress.wait(static_cast<std::int64_t>(hashed), std::memory_order_acquire);
    const std::int64_t seen = progress.load(std::memory_order_acquire);
    if (seen < 0) return std::unexpected(IoError::from_errno(static_cast<int>(-seen)));
    const auto ready = static_cast<std::size_t>(seen);
    hasher.update(out.subspan(hashed, ready - hashed));
    hashed = ready;
  }
  return {};
}

}  // namespace

IoResult<void> read_hashing(int fd, std::span<std::uint8_t> out, crypto::Hasher& hasher) {
  Progress progress{0};
  std::thread reader;
  try {
    reader = thread::start(read_ahead, fd, out, std::ref(progress));
  } catch (const std::system_error&) {
    // No thread to be had: read first, then hash.
    auto read = read_exactly(fd, out);
    if (read) hasher.update(out);
    return read;
  }
  auto hashed = hash_behind(out, progress, hasher);
  reader.join();
  return hashed;
}

IoResult<void> read_exactly(int fd, std::span<std::uint8_t> out) {
  for (std::size_t done = 0; done < out.size();) {
    const std::int64_t n = read_some(fd, out, done, out.size());
    if (n < 0) return std::unexpected(IoError::from_errno(static_cast<int>(-n)));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace kalvex::commands::sign

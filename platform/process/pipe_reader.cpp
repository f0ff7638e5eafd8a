/*
 * Collects what a descriptor delivers on a background thread until end of file, a read error, the
 * cap or a stop request. The thread sleeps in poll on the descriptor and a wake pipe, and keep()
 * stores what it reads under mutex_. finish() waits for ended_, writes to the wake pipe, joins the
 * thread and hands out the buffer; the destructor does the same with no grace.
 */
#include "platform/process/pipe_reader.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/thread/start.hpp"

namespace kalvex::process {

PipeReader::PipeReader(int fd, std::size_t cap) : fd_(fd), cap_(cap) {
  if (fd_ < 0) {
    ended_ = true;
    return;
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    // Without a wake pipe the reader cannot be stopped early; it still ends
    // at end of file.
    wake_[0] = wake_[1] = -1;
  }
  thread_ = thread::start([this] { run(); });
}

PipeReader::~PipeReader() { finish(std::chrono::milliseconds(0)); }

void PipeReader::run() {
  std::uint8_t chunk[16384];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    // When one entry is polled, fds[1].revents keeps its initial 0, so a reader without a wake
    // pipe never sees a stop here. A stop wins over data that is ready at the same time.
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) break;
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (!keep(chunk, static_cast<std::size_t>(n))) break;
  }
  secure_zero(chunk, sizeof chunk);
  ::close(fd_);
  std::lock_guard lock(mutex_);
  ended_ = true;
  ended_cv_.notify_all();
}

bool PipeReader::keep(const std::uint8_t* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  // The buffer never grows past cap_, so the subtraction cannot wrap. With a cap of 20000, two
  // chunks of 16384 keep 16384 and then 3616 bytes, and the second sets overflowed_.
  const std::size_t kept = std::min(size, cap_ - buffer_.size());
  if (buffer_.size() + kept > buffer_.capacity()) {
    // Grown by hand so that the old allocation is wiped, not just freed.
    Bytes grown;
    grown.reserve(std::min(cap_, std::max(buffer_.capacity() * 2, buffer_.size() + kept)));
    grown.assign(buffer_.begin(), buffer_.end());
    wipe(buffer_);
    buffer_.swap(grown);
  }
  buffer_.insert(buffer_.end(), data, data + kept);
  if (kept < size) overflowed_ = true;
  return !overflowed_;
}

bool PipeReader::overflowed() {
  std::lock_guard lock(mutex_);
  return overflowed_;
}

SecretBuffer PipeReader::finish(std::chrono::milliseconds grace) {
  {
    // This lock ends before the join below, because run() needs mutex_ to set ended_.
    std::unique_lock lock(mutex_);
    ended_cv_.wait_for(lock, grace, [this] { return ended_; });
  }
  if (wake_[1] >= 0) {
    const char stop = 1;
    const ssize_t ignored = ::write(wake_[1], &stop, 1);
    (void)ignored;
  }
  if (thread_.joinable()) thread_.join();
  // Closed after the join, so that run() is no longer polling the wake pipe.
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::lock_guard lock(mutex_);
  return SecretBuffer::adopt(std::move(buffer_));
}

}  // namespace kalvex::process

#include "platform/process/pipe_reader.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kalvex::process {

PipeReader::PipeReader(int fd) : fd_(fd) {
  if (fd_ < 0) {
    ended_ = true;
    return;
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    // Without a wake pipe the reader cannot be stopped early; it still ends
    // at end of file.
    wake_[0] = wake_[1] = -1;
  }
  thread_ = std::thread([this] { run(); });
}

PipeReader::~PipeReader() { finish(std::chrono::milliseconds(0)); }

void PipeReader::run() {
  std::uint8_t chunk[16384];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) break;
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    buffer_.insert(buffer_.end(), chunk, chunk + n);
  }
  ::close(fd_);
  std::lock_guard lock(mutex_);
  ended_ = true;
  ended_cv_.notify_all();
}

Bytes PipeReader::finish(std::chrono::milliseconds grace) {
  {
    std::unique_lock lock(mutex_);
    ended_cv_.wait_for(lock, grace, [this] { return ended_; });
  }
  if (wake_[1] >= 0) {
    const char stop = 1;
    const ssize_t ignored = ::write(wake_[1], &stop, 1);
    (void)ignored;
  }
  if (thread_.joinable()) thread_.join();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  std::lock_guard lock(mutex_);
  return std::move(buffer_);
}

}  // namespace kalvex::process

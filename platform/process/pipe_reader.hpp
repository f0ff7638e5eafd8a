#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex::process {

// Drains a pipe's read end on a thread of its own into a buffer, so that a
// child that writes more than a pipe holds never blocks. The reader can be
// stopped: a grandchild that inherited the write end and keeps it open would
// otherwise keep the reader (and whoever collects it) waiting forever.
//
// At most `cap` bytes are kept; a stream that goes past them stops being
// read (the pipe is closed) and counts as overflowed. What was read may hold
// a secret the child echoed, so every copy the reader made is wiped before
// it is freed and the result comes as a SecretBuffer.
class PipeReader {
 public:
  // Takes ownership of `fd`; -1 gives a reader with nothing to read.
  PipeReader(int fd, std::size_t cap);
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader();

  // Whether the stream went past the cap.
  bool overflowed();

  // Waits up to `grace` for the end of the stream, then stops reading, closes
  // the pipe and gives what was read. A read error ends reading and keeps
  // what came before it.
  SecretBuffer finish(std::chrono::milliseconds grace);

 private:
  void run();
  // Appends under the cap; false once the stream went past it.
  bool keep(const std::uint8_t* data, std::size_t size);

  int fd_;
  std::size_t cap_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  bool overflowed_ = false;
  Bytes buffer_;
  std::thread thread_;
};

}  // namespace kalvex::process

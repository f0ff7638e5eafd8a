#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/bytes.hpp"

namespace kalvex::process {

// Drains a pipe's read end on a thread of its own into a buffer, so that a
// child that writes more than a pipe holds never blocks. The reader can be
// stopped: a grandchild that inherited the write end and keeps it open would
// otherwise keep the reader (and whoever collects it) waiting forever.
class PipeReader {
 public:
  // Takes ownership of `fd`; -1 gives a reader with nothing to read.
  explicit PipeReader(int fd);
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader();

  // Waits up to `grace` for the end of the stream, then stops reading, closes
  // the pipe and gives what was read. A read error ends reading and keeps
  // what came before it.
  Bytes finish(std::chrono::milliseconds grace);

 private:
  void run();

  int fd_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  Bytes buffer_;
  std::thread thread_;
};

}  // namespace kalvex::process

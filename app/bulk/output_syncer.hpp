#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "base/atomic_write.hpp"
#include "base/io_error.hpp"

namespace kalvex::bulk::orchestrator {

// Whether a write failed for want of room (ENOSPC, EDQUOT).
bool disk_full(const IoError& error);

// Puts a run's written outputs on disk on a thread of its own, so the token
// signs the next file meanwhile. Takes what has queued up at once: flushes each
// file's data, renames it into place, then flushes each folder once for all
// the files renamed into it. An output is on disk, and its result given, only
// after its folder's flush. After a full disk every later output is dropped
// (its temporary file removed), for the run ends there.
class OutputSyncer {
 public:
  // `on_disk` runs on the syncer's thread after each group of results is given.
  explicit OutputSyncer(std::function<void()> on_disk);
  ~OutputSyncer();  // puts every queued output on disk first
  OutputSyncer(const OutputSyncer&) = delete;
  OutputSyncer& operator=(const OutputSyncer&) = delete;

  std::shared_future<IoResult<void>> add(store::StagedFile file);

 private:
  struct Queued {
    store::StagedFile file;
    std::promise<IoResult<void>> on_disk;
  };

  void run();
  void put_on_disk(std::deque<Queued>& batch);

  std::function<void()> on_disk_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  bool disk_full_ = false;  // the thread's own
  std::thread thread_;
};

}  // namespace kalvex::bulk::orchestrator

/*
 * Commits staged files on a thread of its own and hands each result back through a future. add()
 * queues a file under mutex_ and wakes run(), which takes the whole queue at once, so files that
 * arrive during a batch form the next one. The callback runs after a batch's futures are set.
 */
#include "app/bulk/output_syncer.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kalvex::bulk::orchestrator {

// The code is mapped to its portable condition first, so it need not come from the generic
// category to match. An exhausted quota counts as a full disk.
bool disk_full(const IoError& error) {
  const std::error_condition condition = error.code.default_error_condition();
  return condition == std::error_condition(ENOSPC, std::generic_category()) ||
         condition == std::error_condition(EDQUOT, std::generic_category());
}

OutputSyncer::OutputSyncer(std::function<void()> on_disk)
    : on_disk_(std::move(on_disk)), thread_([this] { run(); }) {}

// Files still queued are handled before join() returns, because run() leaves only once the queue
// is empty.
OutputSyncer::~OutputSyncer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::shared_future<IoResult<void>> OutputSyncer::add(store::StagedFile file) {
  Queued queued{std::move(file), {}};
  // The future is taken before the promise moves into the queue, where the worker may use it up at
  // once.
  std::shared_future<IoResult<void>> on_disk = queued.on_disk.get_future().share();
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(queued));
  }
  wake_.notify_one();
  return on_disk;
}

void OutputSyncer::run() {
  for (;;) {
    std::deque<Queued> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      batch.swap(queue_);
    }
    put_on_disk(batch);
    on_disk_();
  }
}

void OutputSyncer::put_on_disk(std::deque<Queued>& batch) {
  std::vector<IoResult<void>> results;
  std::vector<std::filesystem::path> folders;
  for (Queued& queued : batch) {
    // Once a commit has found the disk full, the files after it fail without being tried, in later
    // batches too. If the second of three hits it, the first keeps its own result and the third
    // gets ENOSPC.
    if (disk_full_) {  // the temporary file goes with the batch
      results.push_back(std::unexpected(IoError::from_errno(ENOSPC)));
      continue;
    }
    std::filesystem::path folder = queued.file.target().parent_path();
    IoResult<void> committed = queued.file.commit();
    if (committed && std::ranges::find(folders, folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
    if (!committed && disk_full(committed.error())) disk_full_ = true;
    results.push_back(std::move(committed));
  }
  // Each folder that received a file is flushed once per batch, and before the futures are set, so
  // a waiter wakes only after that step. Results and batch share their indexes, which is why every
  // file must push exactly one result.
  for (const auto& folder : folders) store::flush_directory(folder);
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i].on_disk.set_value(std::move(results[i]));
}

}  // namespace kalvex::bulk::orchestrator

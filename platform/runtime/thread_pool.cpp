/*
 * Feeds worker threads from one queue, with the queue, thread list, idle count and stop flag all
 * guarded by one mutex. submit() either starts a thread or wakes one; work() is the loop each
 * thread runs.
 */
#include "platform/runtime/thread_pool.hpp"

#include "platform/thread/start.hpp"

namespace kalvex::runtime {

ThreadPool::ThreadPool(std::size_t max_threads)
    : max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ThreadPool::submit(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // A notified worker still counts as idle until it retakes the lock, hence the comparison with
    // the queue length: with one idle worker and two queued tasks, 1 < 2 starts another thread.
    if (idle_ < queue_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back(thread::start([this] { work(); }));
      return;  // the new thread takes the task
    }
  }
  ready_.notify_one();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    --idle_;
    if (queue_.empty()) return;  // stopping, nothing left
    std::move_only_function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
    }
    task = nullptr;  // released outside the lock
    lock.lock();
  }
}

}  // namespace kalvex::runtime

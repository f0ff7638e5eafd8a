#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>  // std::move_only_function
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A pool of at most `max_threads` threads running queued tasks in the order
// they were submitted. Threads are started only when a task finds none idle.
// A task that throws is logged by the caller's wrapper, never here: the pool
// catches it only to keep its thread alive.
namespace kalvex::runtime {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t max_threads);
  // Runs the tasks already queued, then joins every thread.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::move_only_function<void()> task);

  std::size_t max_threads() const { return max_threads_; }

 private:
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::move_only_function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kalvex::runtime

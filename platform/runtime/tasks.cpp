#include "platform/runtime/tasks.hpp"

namespace kalvex::runtime {

// Never destroyed: threads still blocked in a task at exit must not be joined.
ThreadPool& task_pool() {
  static ThreadPool* const pool = new ThreadPool(kTaskThreads);
  return *pool;
}

ThreadPool& blocking_pool() {
  static ThreadPool* const pool = new ThreadPool(kBlockingThreads);
  return *pool;
}

}  // namespace kalvex::runtime

#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/runtime/oneshot.hpp"
#include "platform/runtime/thread_pool.hpp"

// The two process-wide pools. Asynchronous commands run as tasks on the task
// pool; a task that must wait for file, chain, probe or network work hands it
// to the bounded blocking pool and blocks on the reply. Both start their
// threads on first use and are never torn down (nothing of ours runs at the
// end of the process).
namespace kalvex::runtime {

inline constexpr std::size_t kTaskThreads = 16;
inline constexpr std::size_t kBlockingThreads = 64;

// The outcome of a task: its value, or the text of the exception it threw.
template <class T>
using TaskResult = std::expected<T, std::string>;

ThreadPool& task_pool();
ThreadPool& blocking_pool();

// Runs `work`, turning an exception into its text.
template <class F>
TaskResult<std::invoke_result_t<F&>> run_catching(F& work) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      work();
      return {};
    } else {
      return work();
    }
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("unknown exception"));
  }
}

// Queues a task on the task pool. The task answers whoever waits for it
// itself; an exception that escapes it is dropped.
inline void spawn(std::move_only_function<void()> task) { task_pool().submit(std::move(task)); }

// Runs `work` on the blocking pool; the receiver gets its result or the text
// of what it threw.
template <class F>
typename OneShot<TaskResult<std::invoke_result_t<F&>>>::Receiver spawn_blocking(F work) {
  using Result = TaskResult<std::invoke_result_t<F&>>;
  auto [sender, receiver] = OneShot<Result>::open();
  blocking_pool().submit([work = std::move(work), sender = std::move(sender)]() mutable {
    std::move(sender).send(run_catching(work));
  });
  return std::move(receiver);
}

// Runs `work` on the blocking pool and waits for it: for a task that has
// nothing else to do meanwhile.
template <class F>
TaskResult<std::invoke_result_t<F&>> run_blocking(F work) {
  auto reply = spawn_blocking(std::move(work)).wait();
  if (!reply) return std::unexpected(std::string("the blocking task ended without an answer"));
  return std::move(*reply);
}

}  // namespace kalvex::runtime

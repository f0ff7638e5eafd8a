/*
 * Exercises blocking work handed to other threads, and a thread pool under load. The first two
 * tests follow one result back to its waiter, first on the test's own thread and then from inside
 * a spawned task. The last one counts running tasks through shared atomics to check the pool's
 * bound and its draining on destruction.
 */
#include "platform/runtime/tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace kalvex::runtime {
namespace {

using namespace std::chrono_literals;

TEST(SpawnBlocking, AnswersTheValueOrTheTextOfWhatTheTaskThrew) {
  EXPECT_EQ(spawn_blocking([] { return 41 + 1; }).wait().value(), TaskResult<int>(42));
  const auto failed = spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); }).wait();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(*failed, TaskResult<int>(std::unexpected("disk gone")));
  // An int has no what() to take a text from, so a fixed text stands in for it.
  const auto odd = spawn_blocking([] { throw 7; }).wait();
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->error(), "unknown exception");
}

TEST(SpawnBlocking, ATaskOnThePoolCanAwaitBlockingWork) {
  auto [sender, receiver] = OneShot<int>::open();
  spawn([sender = std::move(sender)]() mutable {
    // wait() gives an optional, value() the TaskResult in it, and the star the int 5.
    std::move(sender).send(*spawn_blocking([] { return 5; }).wait().value());
  });
  // The time limit turns a deadlock between the task and the work it awaits into a failure instead
  // of a hang.
  EXPECT_EQ(receiver.wait_for(10s), 5);
}

TEST(ThreadPool, RunsEveryTaskWithNoMoreThreadsThanItsBound) {
  std::atomic<int> running = 0;
  std::atomic<int> peak = 0;
  std::atomic<int> done = 0;
  {
    ThreadPool pool(3);
    for (int i = 0; i < 30; ++i) {
      pool.submit([&] {
        const int now = ++running;
        int seen = peak.load();
        // A failed exchange reloads seen, so the loop ends once this count is stored or another
        // thread has stored one at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Holds the thread long enough for tasks to overlap; without it the peak might stay at 1.
        std::this_thread::sleep_for(2ms);
        --running;
        ++done;
      });
    }
    pool.submit([] { throw std::runtime_error("a task that throws keeps its thread"); });
    for (int i = 0; i < 5; ++i) pool.submit([&] { ++done; });
  }  // the destructor runs what is queued, then joins
  // 30 counted tasks and 5 after the throwing one, which adds nothing itself.
  EXPECT_EQ(done, 35);
  EXPECT_LE(peak, 3);
  EXPECT_GE(peak, 2);
}

}  // namespace
}  // namespace kalvex::runtime

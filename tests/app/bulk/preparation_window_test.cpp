/*
 * Drives a window that prepares files ahead of their use and hands the results on one by one. Each
 * test gives it paths, a preparation callable and limits on files and bytes, then pulls results
 * with next() until nothing is left. The callables block on condition variables to force a
 * finishing order or to hold preparations back, so order and concurrency can be seen from outside.
 */
#include "app/bulk/preparation_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/file.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A preparation that names its file in `stamp`.
Preparation named(const fs::path& path) {
  Prepared prepared;
  prepared.stamp = path.filename().string();
  return prepared;
}

// Pulls until next() gives an empty optional. A result holding an error stays in the list as
// "error", so it still takes up its place in the order.
std::vector<std::string> drain(PreparationWindow& window) {
  std::vector<std::string> names;
  while (auto next = window.next()) names.push_back(*next ? (*next)->stamp : "error");
  return names;
}

// Preparations that wait until the test opens the gate, counting starts.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int started = 0;

  Preparation pass(const fs::path& path) {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    // Waiting releases the mutex, so other preparations can enter and be counted while this one is
    // held.
    changed.wait(lock, [this] { return open; });
    return named(path);
  }
  // How many preparations started, once `expected` have (or ten seconds
  // passed), after a further grace period in which one too many would show.
  int started_once(int expected) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return started >= expected; });
    // Returns at once if one too many starts; otherwise the whole 50 ms pass.
    changed.wait_for(lock, 50ms, [&] { return started > expected; });
    return started;
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(PreparationWindow, HandsResultsOnInPathOrderHoweverTheyFinish) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> finished;
  const auto prepare = [&](const fs::path& path) {
    std::unique_lock lock(mutex);
    // Size 4 means the four other files are done, so file 2 finishes last. The limit of 8 files
    // leaves room for them to run while it waits.
    if (path == "2.pdf") changed.wait(lock, [&] { return finished.size() == 4; });
    finished.push_back(path.string());
    changed.notify_all();
    return named(path);
  };
  PreparationWindow window({"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"}, prepare, {8, 1 << 20});
  EXPECT_EQ(drain(window), (std::vector<std::string>{"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"}));
  EXPECT_EQ(finished.back(), "2.pdf");
}

TEST(PreparationWindow, APreparationThatThrowsGivesBozukPdfForItsFileOnly) {
  PreparationWindow window({"a.pdf", "b.pdf"},
                           [](const fs::path& path) -> Preparation {
                             if (path == "a.pdf") throw std::runtime_error("renderer gave up");
                             return named(path);
                           },
                           {4, 1 << 20});
  auto first = window.next();
  // The outer optional is present, so there is a result; the inner value is an error.
  ASSERT_TRUE(first && !*first);
  EXPECT_EQ(first->error(), BatchError::BozukPdf);
  EXPECT_EQ(drain(window), std::vector<std::string>{"b.pdf"});
}

// At most the window's files and bytes run ahead, and always one file, even
// one larger than the byte limit.
TEST(PreparationWindow, BoundsTheFilesAndBytesPreparedAhead) {
  struct Case {
    WindowLimits limits;
    std::size_t file_size;
    int running;
  };
  // With files of 100 bytes, a limit of 250 holds two (200) but not a third (300), and a limit of
  // 50 still lets one run.
  const Case cases[] = {
      {{2, 1 << 20}, 100, 2},
      {{8, 250}, 100, 2},
      {{8, 50}, 100, 1},
  };
  for (const Case& c : cases) {
    kalvex::testing::TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 5; ++i) {
      paths.push_back(dir / (std::to_string(i) + ".pdf"));
      ASSERT_TRUE(file::write_all(paths.back(), Bytes(c.file_size, 'x')));
    }
    // Declared before the window so that it outlives it: the preparations hold a reference to it.
    Gate gate;
    PreparationWindow window(
        paths, [&gate](const fs::path& p) { return gate.pass(p); }, c.limits);
    EXPECT_EQ(gate.started_once(c.running), c.running) << c.limits.files << " " << c.limits.bytes;
    // The gate must open before the drain, which waits for results that the held preparations
    // cannot give.
    gate.release();
    EXPECT_EQ(drain(window).size(), 5u);
  }
}

}  // namespace
}  // namespace kalvex::bulk::orchestrator

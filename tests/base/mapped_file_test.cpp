#include "base/mapped_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "base/file.hpp"
#include "base/mapped_pages.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex {
namespace {

namespace fs = std::filesystem;

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

fs::path write_file(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  const fs::path path = dir / name;
  EXPECT_TRUE(file::write_all(path, bytes));
  return path;
}

// Mapping a file gives exactly what reading it gives, errors included: a
// file that states no size and the refusals without waiting.
TEST(MappedFile, GivesWhatReadRegularGives) {
  const fs::path dir = testing::temp_dir("kalvex-mapped");
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path path;
    std::size_t cap;
  } cases[] = {
      {write_file(dir, "three-pages", Bytes(3 * kPage + 17, 'x')), 1 << 20},
      {write_file(dir, "exactly-the-cap", Bytes(5000, 'y')), 5000},
      {write_file(dir, "over-the-cap", Bytes(5001, 'y')), 5000},
      {write_file(dir, "empty", {}), 1 << 20},
      {"/proc/self/status", 1 << 20},
      {"/proc/self/pagemap", 1 << 20},
      {dir / "missing", 1 << 20},
      {dir, 1 << 20},
      {fifo, 1 << 20},
  };
  for (const auto& c : cases) {
    const auto read = file::read_regular(c.path, c.cap);
    const auto mapped = file::MappedFile::open(c.path, c.cap);
    ASSERT_EQ(mapped.has_value(), read.has_value()) << c.path;
    if (!read) {
      EXPECT_EQ(mapped.error().code, read.error().code) << c.path;
      continue;
    }
    if (c.path.string().starts_with("/proc/")) {
      EXPECT_FALSE(mapped->bytes().empty()) << c.path;  // its contents move
    } else {
      EXPECT_TRUE(std::ranges::equal(mapped->bytes(), *read)) << c.path;
    }
    EXPECT_TRUE(mapped->intact()) << c.path;
  }
}

// A file changed while mapped: the reader goes on (zeros past a new end,
// never a bus error) on whatever thread it runs, and learns afterwards that
// the bytes were not the file's.
TEST(MappedFile, AFileChangedUnderItReadsOnAndIsNotIntact) {
  const fs::path dir = testing::temp_dir("kalvex-mapped");
  const struct {
    std::string name;
    std::function<void(const fs::path&)> change;
    std::uint8_t last_byte;  // as read after the change
    bool intact;
  } cases[] = {
      {"shrunk to one page", [](const fs::path& p) { fs::resize_file(p, kPage); }, 0, false},
      {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, 0, false},
      {"rewritten in place",
       [](const fs::path& p) {
         // Past the file system's clock step, so the change shows in its times.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::fstream(p, std::ios::in | std::ios::out | std::ios::binary).put('z');
       },
       'x', false},
      {"left alone", [](const fs::path&) {}, 'x', true},
  };
  for (const auto& c : cases) {
    const fs::path path = write_file(dir, "file", Bytes(3 * kPage, 'x'));
    auto mapped = file::MappedFile::open(path, 1 << 20);
    ASSERT_TRUE(mapped.has_value()) << c.name;
    c.change(path);
    std::uint8_t last = 0xff;
    std::thread reader([&] { last = mapped->bytes().back(); });
    reader.join();
    EXPECT_EQ(last, c.last_byte) << c.name;
    EXPECT_EQ(mapped->intact(), c.intact) << c.name;
  }
}

// Touches the last byte of a file that was cut to nothing after it was
// mapped outside any watch: the bus error the kernel raises there.
void fault_outside_any_watch() {
  const fs::path path = testing::temp_dir("kalvex-unwatched") / "file";
  std::ofstream(path) << std::string(2 * kPage, 'x');
  const int fd = ::open(path.c_str(), O_RDONLY);
  const auto* bytes = static_cast<const volatile std::uint8_t*>(
      ::mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, fd, 0));
  fs::resize_file(path, 0);
  std::exit(bytes[2 * kPage - 1]);
}

// Watching starts with the first mapping; only what happens in a fresh
// process shows what the handler does before it.
void watch_something() {
  const fs::path path = write_file(testing::temp_dir("kalvex-watched"), "file", Bytes(kPage, 'x'));
  static auto mapped = file::MappedFile::open(path, 1 << 20);
  ASSERT_TRUE(mapped.has_value());
}

// A bus error outside every watched range, or one a process sends, still
// gets what it got before the first watch. The default is set first: a
// sanitizer runtime may have put a handler of its own there.
TEST(MappedFileDeathTest, OtherBusErrorsKeepTheirDisposition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, SIG_DFL);
        watch_something();
        fault_outside_any_watch();
      },
      ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, SIG_DFL);
        watch_something();
        ::raise(SIGBUS);
      },
      ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, [](int) { std::_Exit(3); });
        watch_something();
        fault_outside_any_watch();
      },
      ::testing::ExitedWithCode(3), "");
}

// The resident part of a mapping, from the kernel's account of it.
std::size_t resident_bytes(const void* mapping) {
  std::ifstream smaps("/proc/self/smaps");
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(mapping));
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    if (!inside) {
      inside = line.starts_with(start);
    } else if (line.starts_with("Rss:")) {
      return std::stoul(line.substr(4)) * 1024;
    }
  }
  ADD_FAILURE() << "no mapping at " << start;
  return 0;
}

// Both walks over a large mapped file keep about one window resident, not
// the file; memory that is not a watched mapping keeps its bytes.
TEST(MappedPages, AWalkKeepsOnlyItsWindowResident) {
  const std::size_t size = 6 * file::kResidentWindow + 123;
  const fs::path path = write_file(testing::temp_dir("kalvex-walk"), "big", Bytes(size, 'w'));
  const auto mapped = file::MappedFile::open(path, size);
  ASSERT_TRUE(mapped.has_value());
  const ByteView bytes = mapped->bytes();
  const std::size_t bound =
      2 * file::kResidentWindow + 64 * kPage;  // the kernel maps around a fault

  std::size_t most = 0;
  std::size_t seen = 0;
  file::for_each_window(bytes, [&](ByteView window) {
    seen += static_cast<std::size_t>(std::ranges::count(window, 'w'));
    most = std::max(most, resident_bytes(bytes.data()));
  });
  EXPECT_EQ(seen, size);
  EXPECT_LE(most, bound);

  most = 0;
  file::ReleaseBehind behind(bytes);
  for (std::size_t at = 0; at < size; at += kPage) {
    ASSERT_EQ(bytes[at], 'w');
    behind.passed(at);
    if (at % file::kResidentWindow == 0) most = std::max(most, resident_bytes(bytes.data()));
  }
  EXPECT_LE(most, bound);

  const Bytes heap(4 * file::kResidentWindow, 'h');
  file::release_pages(heap);
  EXPECT_EQ(std::ranges::count(heap, 'h'), static_cast<std::ptrdiff_t>(heap.size()));
}

}  // namespace
}  // namespace kalvex

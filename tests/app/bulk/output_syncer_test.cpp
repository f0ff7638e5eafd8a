#include "app/bulk/output_syncer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "base/file.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;

store::StagedFile staged(const fs::path& target, std::string_view text) {
  return store::StagedFile::write(target,
                                  [text](int fd) { return file::write_fd(fd, as_bytes(text)); })
      .value();
}

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Outputs into two folders, one of whose names a folder takes meanwhile: the
// others reach their places and the blocked one fails alone, leaving no
// temporary file and stopping no later output.
TEST(OutputSyncer, PutsEachOutputInPlaceAndFailsABlockedOneAlone) {
  kalvex::testing::TempDir dir("output-syncer");
  std::atomic<int> callbacks = 0;
  std::vector<std::shared_future<IoResult<void>>> results;
  {
    OutputSyncer syncer([&] { ++callbacks; });
    const fs::path targets[] = {dir / "a" / "1.pdf", dir / "b" / "2.pdf", dir / "a" / "taken",
                                dir / "a" / "3.pdf"};
    std::vector<store::StagedFile> files;
    for (const fs::path& target : targets)
      files.push_back(staged(target, target.filename().string()));
    fs::create_directory(dir / "a" / "taken");
    for (store::StagedFile& file : files) results.push_back(syncer.add(std::move(file)));
    for (const auto& result : results) result.wait();
  }
  EXPECT_GE(callbacks, 1);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results[0].get().has_value());
  EXPECT_TRUE(results[1].get().has_value());
  EXPECT_FALSE(results[2].get().has_value());
  EXPECT_FALSE(disk_full(results[2].get().error()));
  EXPECT_TRUE(results[3].get().has_value());
  EXPECT_EQ(as_text(*file::read_all(dir / "a" / "1.pdf")), "1.pdf");
  EXPECT_EQ(as_text(*file::read_all(dir / "a" / "3.pdf")), "3.pdf");
  EXPECT_EQ(as_text(*file::read_all(dir / "b" / "2.pdf")), "2.pdf");
  EXPECT_EQ(entries_in(dir / "a"), 3u);  // 1.pdf, 3.pdf and the folder
}

}  // namespace
}  // namespace kalvex::bulk::orchestrator

/*
 * Checks that secrets are wiped when taken over, that files are replaced whole or not at all, and
 * that reads stop at a cap. The write tests work in a fresh directory per test and count its
 * entries, because a leftover temporary file would show up as one entry too many. A staged write
 * has two steps: write fills a file beside the target, and commit renames it into place. Until the
 * commit the target keeps its old content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex {
namespace {

TEST(SecretBuffer, TakingWipesTheSourceAndClearingEmpties) {
  std::string pin = "123456";
  // The pointer is kept to look at the old characters after the take. Six characters fit the small
  // buffer inside the string in the common standard libraries, so the pointer stays valid as long
  // as pin lives.
  const char* source = pin.data();
  SecretBuffer secret = SecretBuffer::take(std::move(pin));
  EXPECT_EQ(secret.view(), "123456");
  EXPECT_TRUE(pin.empty());
  // The length is given because a view made from the literal alone would end at its first zero
  // byte.
  EXPECT_EQ(std::string_view(source, 6), std::string_view("\0\0\0\0\0\0", 6));

  SecretBuffer moved = std::move(secret);
  EXPECT_TRUE(secret.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("kalvex-base-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died early may have left a directory under the same process id.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

using AtomicWrite = TempDir;

TEST_F(AtomicWrite, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  // Neither a nor b exists yet, so the first write must create both.
  const auto target = dir_ / "a" / "b" / "record.json";
  ASSERT_TRUE(store::atomic_write(target, as_bytes("first")).has_value());
  ASSERT_TRUE(store::atomic_write(target, as_bytes("second")).has_value());
  EXPECT_EQ(as_text(*file::read_all(target)), "second");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(target.parent_path())) {
    ++entries;
  }
  // Just record.json: both writes have cleaned up their temporary files.
  EXPECT_EQ(entries, 1u);
}

TEST_F(AtomicWrite, FailsWithoutParentAndWhenTheDirectoryCannotBeMade) {
  // A bare file name has an empty parent path, which is refused.
  const auto no_parent = store::atomic_write("record.json", as_bytes("x"));
  ASSERT_FALSE(no_parent.has_value());
  EXPECT_EQ(no_parent.error().text, "path has no parent");

  // Here plain is a regular file, so no directory of that name can be made.
  ASSERT_TRUE(file::write_all(dir_ / "plain", as_bytes("x")).has_value());
  EXPECT_FALSE(store::atomic_write(dir_ / "plain" / "record.json", as_bytes("x")).has_value());
}

std::size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

// Includes the set-id and sticky bits. A failed stat gives 0, which matches none of the modes
// expected below.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(AtomicWrite, ADocumentKeepsItsModeFollowsItsLinkAndSurvivesAFailure) {
  const auto document = dir_ / "belge.pdf";
  // The mode of a new document depends on the umask, so it is fixed here, giving 0644, and put
  // back afterwards. The replacement must keep 0640 instead of going back to 0644.
  const mode_t umask = ::umask(022);
  ASSERT_TRUE(store::atomic_write_document(document, as_bytes("new")).has_value());
  EXPECT_EQ(mode_of(document), 0644u);
  ASSERT_EQ(::chmod(document.c_str(), 0640), 0);
  ASSERT_TRUE(store::atomic_write_document(document, as_bytes("replaced")).has_value());
  EXPECT_EQ(mode_of(document), 0640u);
  ::umask(umask);

  const auto link = dir_ / "link.pdf";
  std::filesystem::create_symlink(document, link);
  // The returned path is the file really written, the target of the link; the link itself must
  // remain a link.
  EXPECT_EQ(store::atomic_write_document(link, as_bytes("through")).value(), document);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(as_text(*file::read_all(document)), "through");

  // A directory in the way: the rename fails, nothing else changes.
  std::filesystem::create_directory(dir_ / "folder.pdf");
  ASSERT_TRUE(file::write_all(dir_ / "folder.pdf" / "inside", as_bytes("x")).has_value());
  EXPECT_FALSE(store::atomic_write_document(dir_ / "folder.pdf", as_bytes("x")).has_value());
  // The three are belge.pdf, link.pdf and folder.pdf, so the failed write left no temporary file.
  EXPECT_EQ(entries_in(dir_), 3u);
  EXPECT_EQ(as_text(*file::read_all(document)), "through");
}

// Staged, a file is only beside its place; committed, it replaces the target
// whole; dropped or failed, it leaves nothing behind.
TEST_F(AtomicWrite, AStagedFileAppearsOnlyOnCommitAndOtherwiseLeavesNothing) {
  const auto folder = dir_ / "out";
  const auto target = folder / "signed.pdf";
  // Makes the callback that fills the staged file through its descriptor. It holds only a view of
  // the text, which is enough for the literals passed here.
  const auto write = [](std::string_view text) {
    return [text](int fd) { return file::write_fd(fd, as_bytes(text)); };
  };
  ASSERT_TRUE(store::atomic_write(target, as_bytes("older")).has_value());
  auto staged = store::StagedFile::write(target, write("newer"));
  ASSERT_TRUE(staged.has_value()) << staged.error().text;
  EXPECT_EQ(as_text(*file::read_all(target)), "older");
  // The old target and the staged file beside it.
  EXPECT_EQ(entries_in(folder), 2u);
  // The right to commit moves along with the object, and the moved-from one must not remove the
  // file.
  store::StagedFile moved = std::move(*staged);
  ASSERT_TRUE(moved.commit().has_value());
  EXPECT_EQ(as_text(*file::read_all(target)), "newer");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(entries_in(folder), 1u);

  { auto dropped = store::StagedFile::write(folder / "dropped.pdf", write("x")); }
  EXPECT_EQ(entries_in(folder), 1u);

  // A folder took the name meanwhile: the rename fails.
  auto blocked = store::StagedFile::write(folder / "taken", write("x"));
  ASSERT_TRUE(blocked.has_value());
  std::filesystem::create_directory(folder / "taken");
  EXPECT_FALSE(blocked->commit().has_value());
  // Only signed.pdf and the folder taken: the failed commit removed its own file, as blocked is
  // still alive here.
  EXPECT_EQ(entries_in(folder), 2u);
  std::filesystem::remove(folder / "taken");

  // An error from the callback becomes the error of write, and the half-made file is removed.
  const auto refused = store::StagedFile::write(folder / "x.pdf", [](int) -> IoResult<void> {
    return std::unexpected(IoError::invalid_data("no"));
  });
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(entries_in(folder), 1u);
}

TEST(TemporaryPath, IsHiddenBesideTheTargetAndNamesThePid) {
  const auto p = store::temporary_path_for("/data/templates/t1.json");
  EXPECT_EQ(p.parent_path(), "/data/templates");
  EXPECT_TRUE(
      p.filename().string().starts_with(".t1.json.tmp-" + std::to_string(::getpid()) + "-"));
  // The byte ff is not valid UTF-8, so the name falls back to "record".
  EXPECT_TRUE(
      store::temporary_path_for("/data/\xff").filename().string().starts_with(".record.tmp-"));
}

using ReadRegular = TempDir;

// A procfs file states no size, and a file may grow while read: the read
// stops one byte past the cap whatever the size said.
TEST_F(ReadRegular, StopsOneBytePastTheCapWhateverTheSizeSays) {
  // The variable does not hide the namespace of the same name, since lookup before :: ignores
  // variables.
  const std::filesystem::path file = dir_ / "a.bin";
  ASSERT_TRUE(file::write_all(file, Bytes(1000, 'a')));
  const auto exact = file::read_regular(file, 1000);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->size(), 1000u);
  // One byte over the cap is an error, not a shortened result.
  const auto over = file::read_regular(file, 999);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code.value(), EFBIG);
  // Refused at the cap rather than read to the end of the address space.
  EXPECT_FALSE(file::read_regular("/proc/self/pagemap", 1 << 20).has_value());
}

}  // namespace
}  // namespace kalvex

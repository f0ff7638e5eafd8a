#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/commands/sign/hashed_read.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "base/file.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::sign {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
  return bytes;
}

class ReadHashing : public testing::TempDirTest {
 protected:
  int open_with(const Bytes& content) {
    const auto path = dir_ / "file";
    EXPECT_TRUE(file::write_all(path, content));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
  }
};

// Around the reader's 1 MiB chunks: the bytes and the digest are the whole
// file's, whatever the reader and the hasher split between them.
TEST_F(ReadHashing, GivesEveryByteAndItsDigestAcrossChunkEdges) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 7}) {
    const Bytes content = pattern(size);
    const int fd = open_with(content);
    Bytes out(size, 0xEE);
    crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
    ASSERT_TRUE(read_hashing(fd, out, hasher)) << size;
    ::close(fd);
    EXPECT_EQ(out, content) << size;
    const auto expected = crypto::sha256(content);
    EXPECT_EQ(hasher.finish(), Bytes(expected.begin(), expected.end())) << size;
  }
}

// A file shorter than asked for (it shrank after its size was taken) fails
// instead of leaving the rest unread or waiting for it.
TEST_F(ReadHashing, AFileThatEndsEarlyFailsWithEio) {
  for (const std::size_t size : {std::size_t{10}, 2 * kMiB + 3}) {
    const int fd = open_with(pattern(size));
    Bytes out(size + 1);
    crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
    const auto read = read_hashing(fd, out, hasher);
    ASSERT_FALSE(read) << size;
    EXPECT_EQ(read.error().code.value(), EIO) << size;
    const auto plain = read_exactly(fd, out);
    ASSERT_FALSE(plain) << size;
    EXPECT_EQ(plain.error().code.value(), EIO) << size;
    ::close(fd);
  }
}

class SourcePdfCopy : public testing::TempDirTest {
 protected:
  SourcePdf open_source(const Bytes& content) {
    const auto path = dir_ / "source.pdf";
    EXPECT_TRUE(file::write_all(path, content));
    crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
    auto source = open_source_pdf(path, hasher);
    EXPECT_TRUE(source) << source.error();
    return std::move(*source);
  }
  // The output file, already holding `prefix`, positioned after it.
  int open_output(std::string_view prefix) {
    const int fd = ::open((dir_ / "out.pdf").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(file::write_fd(fd, as_bytes(prefix)));
    return fd;
  }
};

// The kernel copy goes in pieces of 4 MiB: around their edges, the output
// holds what it held before, then every byte of the source, and its position
// is after them for what the caller writes next.
TEST_F(SourcePdfCopy, CopiesEveryByteAfterWhatTheOutputHeldAcrossPieceEdges) {
  for (const std::size_t size :
       {std::size_t{1}, 4 * kMiB - 1, 4 * kMiB, 4 * kMiB + 1, 9 * kMiB + 5}) {
    const Bytes content = pattern(size);
    const SourcePdf source = open_source(content);
    const int fd = open_output("head");
    ASSERT_TRUE(source.copy_into(fd)) << size;
    ASSERT_TRUE(file::write_fd(fd, as_bytes("tail")));
    ::close(fd);
    Bytes expected = to_bytes("head");
    expected.insert(expected.end(), content.begin(), content.end());
    const Bytes tail = to_bytes("tail");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(file::read_all(dir_ / "out.pdf").value(), expected) << size;
  }
}

// A source rewritten after it was read would put other bytes under the
// signature than those that were signed.
TEST_F(SourcePdfCopy, RefusesASourceChangedSinceItWasRead) {
  const SourcePdf source = open_source(pattern(5 * kMiB));
  ::usleep(10'000);  // a later modification time
  const int in_place = ::open((dir_ / "source.pdf").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(in_place, 0);
  ASSERT_EQ(::pwrite(in_place, "x", 1, 0), 1);
  ::close(in_place);
  const int fd = open_output("");
  const auto copied = source.copy_into(fd);
  ::close(fd);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().text, "the source changed while it was signed");
}

}  // namespace
}  // namespace kalvex::commands::sign

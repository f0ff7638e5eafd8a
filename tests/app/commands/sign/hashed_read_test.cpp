#include "app/commands/sign/hashed_read.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/file.hpp"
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

}  // namespace
}  // namespace kalvex::commands::sign

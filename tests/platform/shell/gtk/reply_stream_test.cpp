#include "platform/shell/gtk/reply_stream.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kalvex::shell::gtk {
namespace {

// Read back in pieces of every awkward size, the text comes out whole even
// though the pages already read are given back on the way.
TEST(ReplyStream, GivesTheWholeTextInPiecesOfAnySize) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::string text(3 * page + 123, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 31 % 26);

  for (const std::size_t piece : {std::size_t{1}, page - 1, page, page + 7, 5 * page}) {
    GInputStream* stream = reply_stream_new(text);
    std::string read;
    std::string buffer(piece, '\0');
    for (;;) {
      const gssize n = g_input_stream_read(stream, buffer.data(), piece, nullptr, nullptr);
      ASSERT_GE(n, 0);
      if (n == 0) break;
      read.append(buffer, 0, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(read, text) << "pieces of " << piece;
    EXPECT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
    g_object_unref(stream);
  }
}

}  // namespace
}  // namespace kalvex::shell::gtk

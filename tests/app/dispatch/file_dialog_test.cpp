/*
 * Runs local_path over answers a file dialog might give and checks that absolute paths and local
 * file URLs become decoded paths, while the other forms give no path.
 */
#include "app/dispatch/file_dialog.hpp"

#include <gtest/gtest.h>

namespace kalvex::dispatch {
namespace {

// The URL's host may be empty or localhost; another host, a broken or cut-off percent escape and
// an encoded zero byte are refused.
TEST(DialogLocalPath, TakesAbsolutePathsAndLocalFileUrlsOnly) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/home/a/belge.pdf", "/home/a/belge.pdf"},
      {"file:///home/a/s%C3%B6z%20le%C5%9Fme.pdf", "/home/a/söz leşme.pdf"},
      {"file://localhost/tmp/x.pdf", "/tmp/x.pdf"},
      {"file://server/share/x.pdf", std::nullopt},
      {"file:///tmp/%zz.pdf", std::nullopt},
      {"file:///tmp/%00.pdf", std::nullopt},
      {"file:///tmp/%2", std::nullopt},
      {"https://example.com/x.pdf", std::nullopt},
      {"relative/x.pdf", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) {
    const auto path = local_path(answer);
    EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, expected) << answer;
  }
}

}  // namespace
}  // namespace kalvex::dispatch

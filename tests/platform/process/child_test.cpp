#include "platform/process/child.hpp"

#include <gtest/gtest.h>

namespace kalvex::process {
namespace {

using namespace std::chrono_literals;

// A wait far longer than any test may take: returning from it at all shows
// the exit woke it.
constexpr auto kLongerThanAnyTest = std::chrono::milliseconds(std::chrono::hours(1));

TEST(ChildAwaitExit, ReturnsAtTheExitAndOtherwiseAtTheEndOfTheWait) {
  struct Case {
    std::string script;
    std::chrono::milliseconds most;
    std::optional<int> code;  // none: still running after the wait
  };
  const Case cases[] = {
      {"exit 3", kLongerThanAnyTest, 3},
      {"sleep 0.2; exit 4", kLongerThanAnyTest, 4},
      {"exec sleep 30", 20ms, std::nullopt},
  };
  for (const auto& c : cases) {
    auto child = Child::spawn({"/bin/sh", {"-c", c.script}, {}, false, false});
    ASSERT_TRUE(child) << child.error().text;
    child->await_exit(c.most);
    const auto status = child->try_wait();
    EXPECT_EQ(status ? status->code : std::nullopt, c.code) << c.script;
  }
}

TEST(ChildAwaitExit, ReturnsAtOnceForAChildAlreadyReaped) {
  auto child = Child::spawn({"/bin/sh", {"-c", "exit 0"}, {}, false, false});
  ASSERT_TRUE(child) << child.error().text;
  child->wait();
  child->await_exit(kLongerThanAnyTest);
  EXPECT_EQ(child->try_wait()->code, 0);
}

}  // namespace
}  // namespace kalvex::process

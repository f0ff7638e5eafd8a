#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/log/log.hpp"
#include "tests/support/captured_log.hpp"

namespace {

// Counts how often fmt renders it.
struct Counted {
  int* renders;
};

}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
  auto format(const Counted& c, format_context& ctx) const {
    ++*c.renders;
    return fmt::formatter<std::string_view>::format("counted", ctx);
  }
};

namespace kalvex::log {
namespace {

// A line the filter drops costs no formatting; one it passes is formatted once.
TEST(LazyFormat, FormatsTheMessageOnlyWhenTheFilterPassesIt) {
  testing::CapturedLog log(Level::Info);
  constexpr Logger kLog{"pkcs11::loader"};
  int renders = 0;
  kLog.debug("slot {} skipped: {}", 3, Counted{&renders});
  trace("dropped {}", Counted{&renders});
  EXPECT_EQ(renders, 0);
  kLog.warn("slot {} failed: {}", 3, Counted{&renders});
  info("kept {}", Counted{&renders});
  EXPECT_EQ(renders, 2);
  EXPECT_EQ(log.messages(Level::Warn), std::vector<std::string>{"slot 3 failed: counted"});
  EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{"kept counted"});
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace kalvex::log

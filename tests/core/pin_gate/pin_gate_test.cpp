/*
 * Feeds token flag words through from_token_flags and json_text and compares the resulting word,
 * which pins both the order of severity and the spelling in the JSON.
 */
#include "core/pin_gate/pin_gate.hpp"

#include <gtest/gtest.h>

namespace kalvex::pin_gate {
namespace {

TEST(PinGate, TakesTheMostSevereFlagAndWritesItsJsonText) {
  struct Case {
    std::uint64_t flags;
    std::string_view text;
  };
  // When several bits are set the worst one decides: 0x10000 with 0x20000 gives
  // hard_stop_final_try.
  const Case cases[] = {
      {0x0, "ok"},
      {0x400 | 0x8, "ok"},  // login required, token initialised: no PIN warning
      {0x10000, "warn_low"},
      {0x20000, "hard_stop_final_try"},
      {0x10000 | 0x20000, "hard_stop_final_try"},
      {0x40000, "locked_refuse"},
      {0x1000000, "locked_refuse"},
      {0x40000 | 0x20000, "locked_refuse"},
      {0x1000000 | 0x10000, "locked_refuse"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(from_token_flags(c.flags)), c.text) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace kalvex::pin_gate

#include "core/worker/child_output.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kalvex::worker {
namespace {

TEST(LastBase64Line, TakesTheLastLineMadeOnlyOfBase64Characters) {
  struct Case {
    std::string_view output;
    std::optional<std::string_view> line;
  };
  const Case cases[] = {
      {"AAEC\n", "AAEC"},
      {"loading module\nslot 1 ok\nAAEC\n", "AAEC"},
      {"AAEC\n\n\n", "AAEC"},
      {"AAEC\r\n", "AAEC"},
      {"  AAEC  \n", "AAEC"},
      {"AAEC\ndone.\n", "AAEC"},  // a later line of other characters is skipped
      {"AAEC\nAQID\n", "AQID"},   // a later Base64 line wins
      {"AAEC\nlogout ok\n", "AAEC"},
      {"no signature here\n", std::nullopt},
      {"", std::nullopt},
      {"\n \n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(last_base64_line(c.output), c.line) << c.output;
  }
}

TEST(ScrubChildOutput, RemovesEveryOccurrenceOfThePinAndCutsTo4KiB) {
  const auto pin = as_bytes("4711");
  EXPECT_EQ(scrub_child_output(as_bytes("pin=4711 again 4711\n"), pin), "pin= again \n");
  // Removing one occurrence must not leave one made of its neighbours.
  EXPECT_EQ(scrub_child_output(as_bytes("44711711"), pin), "");
  EXPECT_EQ(scrub_child_output(as_bytes("nothing secret"), {}), "nothing secret");

  std::string long_text(5000, 'x');
  long_text.replace(4094, 2, "\xc3\xa7");  // a two-byte letter across the cut stays whole
  long_text.replace(4096, 4, "4711");
  const std::string scrubbed = scrub_child_output(as_bytes(long_text), pin);
  EXPECT_EQ(scrubbed.size(), kLoggedOutputCap);
  EXPECT_EQ(scrubbed.find("4711"), std::string::npos);

  std::string split_letter(4095, 'y');
  split_letter += "\xc3\xa7";  // the letter starts at byte 4095 and would be cut in half
  EXPECT_EQ(scrub_child_output(as_bytes(split_letter), {}).size(), 4095u);
  EXPECT_EQ(scrub_child_output(as_bytes("bad \xff byte"), {}), "bad \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace kalvex::worker

#include "platform/asn1/time.hpp"

#include <gtest/gtest.h>

namespace kalvex::asn1 {
namespace {

TEST(UnixSeconds, ReadsBothTimeFormsAndRefusesOthers) {
  struct Case {
    std::uint8_t tag;
    std::string_view text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {tag::kUtcTime, "700101000000Z", 0},
      {tag::kUtcTime, "491231235959Z", 2524607999},  // 2049
      {tag::kUtcTime, "500101000000Z", -631152000},  // 1950
      {tag::kGeneralizedTime, "20360621120000Z", 2097662400},
      {tag::kGeneralizedTime, "20360621120000.25Z", 2097662400},
      {tag::kGeneralizedTime, "20230229000000Z", std::nullopt},  // no such day
      {tag::kGeneralizedTime, "20360621120000", std::nullopt},   // no Z
      {tag::kGeneralizedTime, "20360621120000.Z", std::nullopt},
      {tag::kUtcTime, "3606211200Z", std::nullopt},
      {tag::kOctetString, "700101000000Z", std::nullopt},
  };
  for (const auto& c : cases) {
    const Bytes content(c.text.begin(), c.text.end());
    EXPECT_EQ(unix_seconds(Element{c.tag, content, content}), c.seconds) << c.text;
  }
}

}  // namespace
}  // namespace kalvex::asn1

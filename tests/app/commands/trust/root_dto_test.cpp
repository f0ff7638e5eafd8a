#include "app/commands/trust/root_dto.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kalvex::commands::trust {
namespace {

TEST(FormatDate, IsTheUtcDateWithinFourDigitYears) {
  struct Case {
    std::int64_t seconds;
    std::optional<std::string> date;
  };
  const Case cases[] = {
      {1898520117, "2030-02-28"},  // 14:41:57 UTC
      {1898551800, "2030-02-28"},  // 23:30 UTC, already 1 March at +03:00
      {0, "1970-01-01"},
      {-86400, "1969-12-31"},
      {253402300799, "9999-12-31"},
      {253402300800, std::nullopt},  // year 10000
      {-62167219200, "0000-01-01"},
      {-390000000000, std::nullopt},  // before -9999
      {std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_date(c.seconds), c.date);
  }
}

TEST(DtoFromDer, NamesWhatCannotBeReadAndKeepsTheKeyOrder) {
  const Bytes junk = {1, 2, 3};
  const Json dto = dto_from_der(junk, "x.crt");
  EXPECT_EQ(dto.dump(),
            R"j({"subject_cn":"(ad okunamadı)","issuer_cn":null,"not_after":null,)j"
            R"j("sha256":"039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81",)j"
            R"j("file_name":"x.crt"})j");
  EXPECT_TRUE(preview_from_raw(junk).error().starts_with("Dosya geçerli bir sertifika değil."));
}

}  // namespace
}  // namespace kalvex::commands::trust

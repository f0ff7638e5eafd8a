/*
 * Checks how recent signatures are picked out of the audit log. Most tests pass log text straight
 * to the parser, which filters the lines, turns them newest first and cuts them to a limit. The
 * last test goes through the file in the data directory, found by way of HOME, to show which file
 * is read and what happens when it is missing or not valid text.
 */
#include "app/commands/profile/recent_activity.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::profile {
namespace {

// Builds one log line: n = 1 gives second 11 and file f1.pdf. The second stays two digits for n
// from 0 to 49. Text in extra goes in before the closing brace and so has to begin with its own
// comma.
std::string sign_line(int n, std::string_view extra = "") {
  return R"({"ts":"2026-03-05T10:00:)" + std::to_string(10 + n) +
         R"(+03:00","action":"sign_pdf","success":true,"file":"f)" + std::to_string(n) +
         R"(.pdf","pades_level":"B-T")" + std::string(extra) + "}\n";
}

// Joins the file names in order, with "-" for an entry without one. A space follows every name,
// which is why the expected strings end in a space.
std::string files_of(const std::vector<RecentActivity>& events) {
  std::string out;
  for (const auto& e : events) out += e.file.value_or("-") + " ";
  return out;
}

TEST(RecentActivity, LimitsCutTheNewestFirst) {
  std::string log;
  for (int i = 0; i < 30; ++i) log += sign_line(i);
  struct Case {
    std::optional<std::uint32_t> limit;
    std::size_t count;
  };
  // No limit means 20. A limit of 500 returns all 30 lines of the log, and 0 is a real limit that
  // returns nothing, not a request for the default.
  for (const Case c : {Case{std::nullopt, 20}, Case{500, 30}, Case{0, 0}, Case{3, 3}}) {
    const auto events = recent_sign_events_in(log, effective_limit(c.limit));
    EXPECT_EQ(events.size(), c.count);
    if (!events.empty()) {
      EXPECT_EQ(events.front().file, "f29.pdf");
    }
  }
  // The cap of 100 is checked separately because a log of 30 lines cannot reveal it.
  EXPECT_EQ(effective_limit(500), 100u);
  EXPECT_EQ(files_of(recent_sign_events_in(log, 3)), "f29.pdf f28.pdf f27.pdf ");
}

TEST(RecentActivity, SkipsWhatIsNoSignatureAndKeepsFailuresAndDegradedSuccesses) {
  // File order decides, not ts; a cut line, blank lines, CR LF, other
  // actions, a non-string action and the notes beside a signature are skipped.
  const std::string log =
      R"({"ts":"2026-03-05T12:00:00+03:00","action":"sign_pdf","success":false,"error":"PIN_INCORRECT","file":"a.pdf"})"
      "\n" +
      std::string(R"({"ts":"x","action":"list_certs","success":true})") + "\n" +
      R"({"ts":"2026-03-05T09:00:00+03:00","action":"sign_pdf","success":true,"error":"ARCHIVE_TS_SKIPPED","file":"b.pdf"})"
      "\r\n" +
      R"({"ts":"y","action":"sign_pdf","success":true,"error":"CERT_GATE_OVERRIDE_EXPIRED","file":"b.pdf"})"
      "\n" +
      R"({"ts":"y","action":"sign_pdf","success":true,"error":"ROTATED_PAGE_VISIBLE_3","file":"b.pdf"})"
      "\n" +
      R"({"ts":"z","action":"sign_pdf","succ)" + "\n\n" +
      R"({"action":["sign_pdf"],"file":"n.pdf"})" + "\n" +
      R"({"ts":5,"action":"sign_pdf","success":"true"})" + "\r\n" +
      R"({"ts":"2026-03-05T13:00:00+03:00","action":"pin_prompt_shown","success":true})";
  const auto events = recent_sign_events_in(log, 100);
  ASSERT_EQ(events.size(), 3u);
  // The last signature in the file comes first. Its ts is a number and its success a string, and
  // such wrongly typed members fall back to an empty text and false instead of dropping the entry.
  EXPECT_EQ(to_json(events).dump(),
            R"([{"ts":"","file":null,"success":false,"error":null,"pades_level":null},)"
            R"({"ts":"2026-03-05T09:00:00+03:00","file":"b.pdf","success":true,)"
            R"("error":"ARCHIVE_TS_SKIPPED","pades_level":null},)"
            R"({"ts":"2026-03-05T12:00:00+03:00","file":"a.pdf","success":false,)"
            R"("error":"PIN_INCORRECT","pades_level":null}])");

  // The notes are skipped before the limit: one signature stays one entry.
  const std::string noted = sign_line(1) + sign_line(2, R"(,"error":"CERT_GATE_OVERRIDE_X")") +
                            sign_line(3, R"(,"error":"ROTATED_PAGE_VISIBLE_1")");
  // Were the limit applied first, it would be spent on the note for f3 and f1 would be lost.
  EXPECT_EQ(files_of(recent_sign_events_in(noted, 1)), "f1.pdf ");
  // An escaped action name is still the action.
  EXPECT_EQ(recent_sign_events_in(R"({"action":"\u0073ign_pdf"})", 5).size(), 1u);
}

TEST(RecentActivity, ReadsTheDataDirectorysLogOnly) {
  testing::TempDir home("home");
  testing::EnvOverrides env;
  env.set("HOME", home.path().string());
  EXPECT_TRUE(recent_sign_events(20).empty());  // no data directory, no log

  const auto dir = home.path() / ".kalvex-qes";
  ASSERT_TRUE(file::create_dirs(dir).has_value());
  const std::string one = sign_line(1);
  // The numbered log holds f9, so its absence from the result shows that audit.log alone is read.
  ASSERT_TRUE(file::write_all(dir / "audit.log.1", as_bytes(sign_line(9))).has_value());
  ASSERT_TRUE(file::write_all(dir / "audit.log", as_bytes(one)).has_value());
  EXPECT_EQ(files_of(recent_sign_events(20)), "f1.pdf ");

  // Text that is not UTF-8 cannot be read as the log at all.
  ASSERT_TRUE(file::write_all(dir / "audit.log", as_bytes(one + "\xff\n")).has_value());
  EXPECT_TRUE(recent_sign_events(20).empty());
}

}  // namespace
}  // namespace kalvex::commands::profile

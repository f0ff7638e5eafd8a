/*
 * Checks the layout of log lines, the names of log files, the environment settings, and the writer
 * that rolls its file by size and by UTC date. The free functions are compared with fixed strings,
 * while the LogDirectory tests work on real files in a temporary directory. The writer takes its
 * time from clock_, which reads now_ at each call, so a test changes the date by assigning now_
 * between two writes. Files must be laid out before RollingWriter::start, because start itself
 * picks the file to continue and prunes the old ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app/logging/init.hpp"
#include "app/logging/line_format.hpp"
#include "app/logging/log_files.hpp"
#include "app/logging/rolling_writer.hpp"
#include "app/logging/sinks.hpp"
#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::logging {
namespace {

using namespace std::chrono_literals;

// sys_days is midnight UTC, so the result does not depend on the machine's time zone: at(2026, 12,
// 17, 10h) is 10:00 UTC.
time::Instant at(int y, unsigned m, unsigned d, std::chrono::microseconds since_midnight) {
  return time::Instant{std::chrono::sys_days{std::chrono::year{y} / m / d}} + since_midnight;
}

TEST(LineFormat, UtcMicrosecondsPaddedLevelMessageAndFields) {
  // One string and one integer: the string comes out in quotes (path="a b"), the number bare
  // (exit=3).
  const log::Field fields[] = {{"path", std::string("a b")}, {"exit", 3}};
  const auto t = at(2026, 12, 17, 14h + 4min + 22s + 123456us);
  const struct {
    log::Level level;
    std::span<const log::Field> fields;
    std::string_view line;
  } cases[] = {
      {log::Level::Info, {}, "2026-12-17T14:04:22.123456Z  INFO started\n"},
      {log::Level::Trace, fields,
       "2026-12-17T14:04:22.123456Z TRACE started path=\"a b\" exit=3\n"},
      {log::Level::Error, {}, "2026-12-17T14:04:22.123456Z ERROR started\n"},
      {log::Level::Warn, {}, "2026-12-17T14:04:22.123456Z  WARN started\n"},
  };
  // Levels are right-aligned to five characters, hence two spaces before INFO and WARN and one
  // before TRACE and ERROR. The target "pkcs11::loader" is in the record but not in the line.
  for (const auto& c : cases) {
    const log::Record record{t, c.level, "pkcs11::loader", "started", c.fields};
    EXPECT_EQ(format_line(record, false), c.line);
  }
  // With colours on, the time is dimmed and the level's padding sits inside its colour codes. At
  // midnight exactly, the fraction is still written with six zeros.
  const log::Record record{at(2026, 1, 2, 0us), log::Level::Info, "x", "m", {}};
  EXPECT_EQ(format_line(record, true),
            "\x1b[2m2026-01-02T00:00:00.000000Z\x1b[0m \x1b[32m INFO\x1b[0m m\n");
}

TEST(LogFileNames, DateAndAtLeastThreeDigits) {
  EXPECT_EQ(log_file_name("2026-12-17", 0), "kalvex-rivadavu.2026-12-17.000.log");
  EXPECT_EQ(log_file_name("2026-12-17", 1), "kalvex-rivadavu.2026-12-17.001.log");
  // Three digits are a minimum, not a fixed width: index 1000 is written whole.
  EXPECT_EQ(log_file_name("2026-12-17", 1000), "kalvex-rivadavu.2026-12-17.1000.log");
  EXPECT_EQ(date_of("2026-12-17T14:04:22Z"), "2026-12-17");
  // Text too short to hold a date gives the epoch's date instead of an error.
  EXPECT_EQ(date_of("2026"), "1970-01-01");
  EXPECT_EQ(today_utc().size(), 10u);
}

TEST(ShortForAudit, CountsCharactersNotBytes) {
  // The three Turkish letters take six bytes, so a limit in bytes would cut them at 3. The dots
  // come on top of the limit: "abcd" at 3 becomes six characters. A byte that is not valid UTF-8
  // becomes U+FFFD, the bytes ef bf bd.
  const struct {
    std::string_view text;
    std::size_t limit;
    std::string_view expected;
  } cases[] = {
      {"abc", 3, "abc"},     {"abcd", 3, "abc..."}, {"ğüş", 3, "ğüş"},
      {"ğüşi", 3, "ğüş..."}, {"", 0, ""},           {"a\xff", 5, "a\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(short_for_audit(c.text, c.limit), c.expected) << c.text;
}

TEST(EnvironmentSettings, FilterAndColours) {
  {
    testing::EnvOverrides unset("KALVEX_LOG", std::nullopt);
    const log::Filter f = filter_from_env();
    EXPECT_TRUE(f.enabled(log::Level::Info, "kalvex"));
    EXPECT_FALSE(f.enabled(log::Level::Debug, "kalvex"));
  }
  {
    // The part without a target sets the default. "pkcs11::loader" falls under the pkcs11
    // directive and gets trace, while "kalvex" keeps the warn default, so Info is off for it.
    testing::EnvOverrides directives("KALVEX_LOG", "warn,pkcs11=trace");
    const log::Filter f = filter_from_env();
    EXPECT_TRUE(f.enabled(log::Level::Trace, "pkcs11::loader"));
    EXPECT_FALSE(f.enabled(log::Level::Info, "kalvex"));
  }
  // A value that cannot be parsed, or is not UTF-8, gives the same Info filter as an unset
  // variable, so a typo does not silence the log.
  for (const char* bad : {"loud", "x=", "\xff"}) {
    testing::EnvOverrides invalid("KALVEX_LOG", bad);
    const log::Filter f = filter_from_env();
    EXPECT_TRUE(f.enabled(log::Level::Info, "kalvex")) << bad;
    EXPECT_FALSE(f.enabled(log::Level::Debug, "kalvex")) << bad;
  }
  const struct {
    std::optional<std::string> no_color;
    bool colours;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}};
  for (const auto& c : cases) {
    testing::EnvOverrides env("NO_COLOR", c.no_color);
    EXPECT_EQ(colours_from_env(), c.colours);
  }
}

class LogDirectory : public testing::TempDirTest {
 protected:
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void touch(std::string_view name, std::string_view text = "") {
    ASSERT_TRUE(file::write_all(dir_ / name, as_bytes(text)).has_value());
  }
  // Directory iteration has no set order, so the names are sorted before they are compared.
  // Subdirectories are listed too.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      out.push_back(e.path().filename().string());
    }
    std::ranges::sort(out);
    return out;
  }
  // A file that cannot be read gives a marker text, so the comparison fails legibly instead of
  // reading an empty result.
  std::string text_of(std::string_view name) const {
    auto bytes = file::read_all(dir_ / name);
    return bytes ? std::string(as_text(*bytes)) : "<missing>";
  }

  time::Instant now_ = at(2026, 12, 17, 10h);
  // Captures this, not a copy of the time, so a writer already started sees a later change of
  // now_.
  time::Clock clock_ = [this] { return now_; };
};

TEST_F(LogDirectory, HighestIndexReadsDigitsWithAnOptionalPlusOnly) {
  EXPECT_EQ(highest_index_for(dir_ / "missing", "2026-12-17"), 0u);
  // Only 003 counts here. The others have letters, a minus sign, a number beyond 32 bits, another
  // date (its 050 would win otherwise) or no index at all.
  for (const char* name :
       {"kalvex-rivadavu.2026-12-17.003.log", "kalvex-rivadavu.2026-12-17.abc.log",
        "kalvex-rivadavu.2026-12-17.-1.log", "kalvex-rivadavu.2026-12-17.99999999999.log",
        "kalvex-rivadavu.2026-12-16.050.log", "kalvex-rivadavu.2026-12-17..log"}) {
    touch(name);
  }
  EXPECT_EQ(highest_index_for(dir_, "2026-12-17"), 3u);
  touch("kalvex-rivadavu.2026-12-17.+7.log");
  EXPECT_EQ(highest_index_for(dir_, "2026-12-17"), 7u);
}

TEST_F(LogDirectory, PruneKeepsTheNewestByNameAndOnlyRegularFilesWithThePrefix) {
  // Created out of name order, so that going by creation order would remove crash-3 and crash-1
  // instead of crash-1 and crash-2.
  for (const char* name : {"crash-3.log", "crash-1.log", "crash-2.log", "crash-4.log",
                           "kalvex-rivadavu.2026-12-17.000.log", "other-0.log"}) {
    touch(name);
  }
  // Sorts before every crash file, yet a directory is neither removed nor counted among the two
  // kept.
  std::filesystem::create_directory(dir_ / "crash-0-dir");
  const auto removed = prune_matching(dir_, "crash-", 2);
  EXPECT_EQ(removed, (std::vector{dir_ / "crash-1.log", dir_ / "crash-2.log"}));
  EXPECT_EQ(names(),
            (std::vector<std::string>{"crash-0-dir", "crash-3.log", "crash-4.log",
                                      "kalvex-rivadavu.2026-12-17.000.log", "other-0.log"}));
  EXPECT_TRUE(prune_matching(dir_, "crash-", 2).empty());
  EXPECT_TRUE(prune_matching(dir_ / "missing", "crash-", 0).empty());
}

TEST_F(LogDirectory, StartContinuesTodaysHighestFileAndPrunesToSeven) {
  for (int i = 0; i <= 4; ++i) touch(log_file_name("2026-12-17", i), "old\n");
  for (int i = 0; i < 4; ++i) touch(log_file_name("2026-12-1" + std::to_string(i), 0));
  touch("kalvex-rivadavu-stray.txt");
  // Start opens index 004 for appending: the old text stays in front of the new line below.
  auto writer = RollingWriter::start(dir_, clock_);
  ASSERT_TRUE(writer.has_value()) << writer.error().text;
  EXPECT_EQ((*writer)->current_path(), dir_ / "kalvex-rivadavu.2026-12-17.004.log");
  ASSERT_TRUE((*writer)->write(as_bytes("new\n")).has_value());
  EXPECT_EQ(text_of("kalvex-rivadavu.2026-12-17.004.log"), "old\nnew\n");
  // Ten files begin with the prefix, the stray one too ('-' sorts before
  // '.'); the three smallest names went.
  EXPECT_EQ(names(), (std::vector<std::string>{
                         "kalvex-rivadavu.2026-12-12.000.log", "kalvex-rivadavu.2026-12-13.000.log",
                         "kalvex-rivadavu.2026-12-17.000.log", "kalvex-rivadavu.2026-12-17.001.log",
                         "kalvex-rivadavu.2026-12-17.002.log", "kalvex-rivadavu.2026-12-17.003.log",
                         "kalvex-rivadavu.2026-12-17.004.log"}));
}

TEST_F(LogDirectory, CreatesAPrivateDirectoryAndOwnerOnlyFiles) {
  auto writer = RollingWriter::start(dir_ / "data" / "logs", clock_);
  ASSERT_TRUE(writer.has_value());
  // Both missing levels are created by the writer, and the parent must be as private as the log
  // directory itself.
  EXPECT_EQ(testing::mode_of(dir_ / "data"), 0700);
  EXPECT_EQ(testing::mode_of(dir_ / "data" / "logs"), 0700);
  EXPECT_EQ(testing::mode_of((*writer)->current_path()), 0600);
}

TEST_F(LogDirectory, RollsBeforeTheWriteThatFindsTwoMebibytes) {
  touch(log_file_name("2026-12-17", 4));
  // Exactly at the limit, which already counts as full: the next write goes to index 5.
  std::filesystem::resize_file(dir_ / log_file_name("2026-12-17", 4), kRollBytes);
  auto writer = RollingWriter::start(dir_, clock_);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE((*writer)->write(as_bytes("a\n")).has_value());
  EXPECT_EQ(text_of(log_file_name("2026-12-17", 5)), "a\n");

  // An event that carries the file past the limit stays whole in it.
  const std::string big(kRollBytes + 10, 'b');
  ASSERT_TRUE((*writer)->write(as_bytes(big)).has_value());
  ASSERT_TRUE((*writer)->write(as_bytes("c\n")).has_value());
  // Index 5 held only the 2 bytes of "a\n" when the big event came, so it was below the limit and
  // took all of it. The write after that moves to index 6.
  EXPECT_EQ(std::filesystem::file_size(dir_ / log_file_name("2026-12-17", 5)), big.size() + 2);
  EXPECT_EQ(text_of(log_file_name("2026-12-17", 6)), "c\n");
}

TEST_F(LogDirectory, UtcDateChangeStartsIndexZeroAndPrunes) {
  // Six older days and one file of today make seven, so start has nothing to prune. The new day's
  // file is the eighth, and 2026-12-01 goes.
  for (int i = 0; i < 6; ++i) touch(log_file_name("2026-12-0" + std::to_string(i + 1), 0));
  touch(log_file_name("2026-12-17", 3));
  now_ = at(2026, 12, 17, 23h + 59min + 59s + 999000us);
  auto writer = RollingWriter::start(dir_, clock_);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE((*writer)->write(as_bytes("before\n")).has_value());
  EXPECT_EQ(text_of(log_file_name("2026-12-17", 3)), "before\n");
  EXPECT_EQ(names().size(), 7u);

  // One millisecond past midnight. The index starts again at 0 although the day before had reached
  // 3.
  now_ = at(2026, 12, 18, 1000us);
  ASSERT_TRUE((*writer)->write(as_bytes("after\n")).has_value());
  EXPECT_EQ(text_of(log_file_name("2026-12-18", 0)), "after\n");
  EXPECT_EQ(names().size(), 7u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / log_file_name("2026-12-01", 0)));
}

TEST_F(LogDirectory, FailedOpenAtADateChangeKeepsThePreviousFile) {
  auto writer = RollingWriter::start(dir_, clock_);
  ASSERT_TRUE(writer.has_value());
  // A directory under the new day's file name makes opening that file fail.
  std::filesystem::create_directory(dir_ / log_file_name("2026-12-18", 0));
  now_ = at(2026, 12, 18, 1h);
  EXPECT_FALSE((*writer)->write(as_bytes("lost\n")).has_value());
  // The directory is still in the way, but this write succeeds into the old day's file. Only the
  // event that met the date change is lost, and its error is returned to the caller.
  ASSERT_TRUE((*writer)->write(as_bytes("kept\n")).has_value());
  EXPECT_EQ(text_of(log_file_name("2026-12-17", 0)), "kept\n");
}

}  // namespace
}  // namespace kalvex::logging

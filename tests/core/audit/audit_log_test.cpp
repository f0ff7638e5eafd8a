/*
 * Tests an audit log that stores one JSON object per line and rotates into numbered archives. The
 * first tests check the text of entries, action names and timestamps; the fixture then runs
 * AuditLog on real files in a temporary directory with a clock the test controls. Size and age are
 * checked when a log is opened, and a write that passes the size limit rotates after appending.
 * Archive 1 is the newest, and rotation keeps three.
 */
#include "core/audit/audit_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "base/file.hpp"
#include "base/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::audit {
namespace {

using namespace std::chrono_literals;

// A file that can't be read gives a marker text, so a missing log fails a comparison instead of
// passing as an empty one.
std::string read_text(const std::filesystem::path& path) {
  auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : std::string("<missing>");
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  // In a helper, ASSERT_TRUE leaves the helper alone: the failure is recorded, but the calling
  // test runs on.
  ASSERT_TRUE(file::write_all(path, as_bytes(text), 0600).has_value());
}

AuditEntry entry(AuditAction action, bool success) {
  AuditEntry e;
  // A fixed timestamp lets the tests compare whole lines byte for byte.
  e.ts = "2026-12-17T14:04:22.5Z";
  e.action = action;
  e.success = success;
  return e;
}

TEST(AuditEntryLine, KeepsTheFormatsKeyOrderAndLeavesAbsentFieldsOut) {
  AuditEntry full = entry(AuditAction::SignPdf, false);
  full.demand_id = "d1";
  full.cert_thumbprint = "ab12";
  full.error = "TSA_UNAVAILABLE \"x\"\n";
  full.file = "Sözleşme.pdf";
  full.pades_level = "B-LT";
  full.role_name = "Müdür";
  // Key order is part of the format: success comes after the certificate and before the error. The
  // newline in the error text is written as an escape, which is what keeps an entry on a single
  // line, while Turkish letters stay as plain UTF-8.
  const struct {
    AuditEntry entry;
    std::string_view line;
  } cases[] = {
      {entry(AuditAction::ListCerts, true),
       "{\"ts\":\"2026-12-17T14:04:22.5Z\",\"action\":\"list_certs\",\"success\":true}\n"},
      {full,
       "{\"ts\":\"2026-12-17T14:04:22.5Z\",\"action\":\"sign_pdf\",\"demand_id\":\"d1\","
       "\"cert_thumbprint\":\"ab12\",\"success\":false,\"error\":\"TSA_UNAVAILABLE \\\"x\\\"\\n\","
       "\"file\":\"Sözleşme.pdf\",\"pades_level\":\"B-LT\",\"role_name\":\"Müdür\"}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_line(c.entry), c.line);

  AuditEntry bad = entry(AuditAction::Sign, true);
  // The byte 0xFF cannot occur in UTF-8. Such an entry is refused as a whole instead of being
  // written with a replacement character.
  bad.file = "\xff.pdf";
  const auto refused = entry_line(bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, AuditErrorKind::Serialize);
  EXPECT_TRUE(display(refused.error()).starts_with("audit log serialization failed: "));
}

TEST(AuditAction, AllSixteenNamesInOrder) {
  constexpr std::string_view kNames[] = {"helper_started",
                                         "helper_stopped",
                                         "list_certs",
                                         "sign",
                                         "sign_pdf",
                                         "pin_prompt_shown",
                                         "pin_prompt_cancelled",
                                         "login_failed",
                                         "token_not_found",
                                         "autostart_enabled",
                                         "autostart_disabled",
                                         "update_available",
                                         "update_installed",
                                         "update_failed",
                                         "manual_pkcs11_module_approved",
                                         "manual_pkcs11_module_autoloaded"};
  // The loop casts the index to the enum, so the values must run from 0 without gaps and in this
  // order. Inserting an action in the middle shifts all names after it.
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    EXPECT_EQ(action_name(static_cast<AuditAction>(i)), kNames[i]);
  }
}

TEST(AuditTime, IsUtcRfc3339WithAnOptionalTrimmedFraction) {
  const std::string ts = now_utc_rfc3339();
  // The last digit of the fraction must be 1 to 9, so ".5" passes and ".50" does not. With a
  // fraction of zero, the dot goes as well.
  EXPECT_TRUE(std::regex_match(ts, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d*[1-9])?Z)")))
      << ts;
}

class AuditLogFiles : public testing::TempDirTest {
 protected:
  std::filesystem::path log() const { return dir_ / "audit.log"; }
  std::filesystem::path archive(std::uint32_t n) const { return archive_path(log(), n); }

  // A log whose first entry was written at `first` and whose size is `size`.
  void make_log(time::Instant first, std::uint64_t size) {
    // The first line holds a real timestamp because the age rule reads it. The rest is padding
    // with no newline at the end, so a later entry follows the last x directly. A size smaller
    // than the first line would cut that line short.
    std::string text = "{\"ts\":\"" + time::rfc3339_utc(first) + "\",\"action\":\"sign\"}\n";
    text.resize(size, 'x');
    write_text(log(), text);
  }

  // The clock reads now_ through the fixture each time it is called, so the age of a log depends
  // on this fixed moment and not on the day the tests run.
  time::Instant now_ =
      time::Instant{std::chrono::sys_days{std::chrono::year{2026} / 12 / 17}} + 14h;
  time::Clock clock_ = [this] { return now_; };
};

TEST_F(AuditLogFiles, OpenCreatesAPrivateDirectoryAndOwnerOnlyFile) {
  const auto dir = dir_ / "a" / "b";
  auto opened = AuditLog::open(dir, clock_);
  ASSERT_TRUE(opened.has_value()) << display(opened.error());
  EXPECT_EQ(opened->path(), dir / "audit.log");
  EXPECT_EQ(testing::mode_of(dir_ / "a"), 0700);
  EXPECT_EQ(testing::mode_of(dir), 0700);
  EXPECT_EQ(testing::mode_of(dir / "audit.log"), 0600);

  ::chmod((dir / "audit.log").c_str(), 0644);
  // Opening an existing log also tightens its mode, here from 0644 back to 0600.
  ASSERT_TRUE(AuditLog::open(dir, clock_).has_value());
  EXPECT_EQ(testing::mode_of(dir / "audit.log"), 0600);
}

TEST_F(AuditLogFiles, OpenFailuresNameThePath) {
  // A regular file stands where the directory should be, so the message names that path together
  // with the ENOTDIR text.
  write_text(dir_ / "plain", "");
  auto not_dir = AuditLog::open(dir_ / "plain", clock_);
  ASSERT_FALSE(not_dir.has_value());
  EXPECT_EQ(display(not_dir.error()), "audit log IO failed at " + (dir_ / "plain").string() + ": " +
                                          IoError::from_errno(ENOTDIR).text);

  // Here the directory is fine and the log's own name is taken by a directory, so the error names
  // the file path.
  std::filesystem::create_directories(dir_ / "d" / "audit.log");
  auto is_dir = AuditLog::open(dir_ / "d", clock_);
  ASSERT_FALSE(is_dir.has_value());
  EXPECT_EQ(is_dir.error().kind, AuditErrorKind::Io);
  EXPECT_EQ(is_dir.error().path, (dir_ / "d" / "audit.log").string());
}

TEST_F(AuditLogFiles, WritesAppendOneLineEach) {
  auto opened = AuditLog::open(dir_, clock_);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->write(entry(AuditAction::Sign, true)).has_value());
  // A second handle on the same directory must append, not truncate, so the first entry is still
  // there.
  ASSERT_TRUE(AuditLog::open(dir_, clock_)->write(entry(AuditAction::LoginFailed, false)));
  EXPECT_EQ(read_text(log()),
            "{\"ts\":\"2026-12-17T14:04:22.5Z\",\"action\":\"sign\",\"success\":true}\n"
            "{\"ts\":\"2026-12-17T14:04:22.5Z\",\"action\":\"login_failed\",\"success\":false}\n");
}

TEST_F(AuditLogFiles, SizeRuleRotatesOnlyPastTenMebibytes) {
  // The limit is inclusive: a log of exactly kMaxBytes stays and one more byte rotates it. The
  // first entry is dated now, which keeps the age rule out of the way.
  make_log(now_, AuditLog::kMaxBytes);
  ASSERT_TRUE(AuditLog::open(dir_, clock_).has_value());
  EXPECT_FALSE(std::filesystem::exists(archive(1)));

  make_log(now_, AuditLog::kMaxBytes + 1);
  ASSERT_TRUE(AuditLog::open(dir_, clock_).has_value());
  EXPECT_EQ(std::filesystem::file_size(archive(1)), AuditLog::kMaxBytes + 1);
  EXPECT_EQ(std::filesystem::file_size(log()), 0u);
}

TEST_F(AuditLogFiles, WriteThatCrossesTheLimitEndsAsTheLastLineOfTheFirstArchive) {
  // Ten bytes of room are too few for an entry, yet the log is still under the limit when opened.
  // The write appends first and rotates afterwards, so the entry ends up in the archive and the
  // log is empty. The next entry starts the new file.
  make_log(now_, AuditLog::kMaxBytes - 10);
  auto opened = AuditLog::open(dir_, clock_);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->write(entry(AuditAction::SignPdf, true)).has_value());
  EXPECT_TRUE(read_text(archive(1))
                  .ends_with("xx{\"ts\":\"2026-12-17T14:04:22.5Z\",\"action\":"
                             "\"sign_pdf\",\"success\":true}\n"));
  EXPECT_EQ(std::filesystem::file_size(log()), 0u);
  ASSERT_TRUE(opened->write(entry(AuditAction::Sign, true)).has_value());
  EXPECT_EQ(std::filesystem::file_size(log()), entry_line(entry(AuditAction::Sign, true))->size());
}

TEST_F(AuditLogFiles, AgeRuleUsesTheFirstEntryTime) {
  // Age counts in whole days: 30 days and 23 hours still passes as 30, while 31 days rotates. The
  // line dated 1 November is 46 days old and shows that outer spaces and a +03:00 offset are
  // understood. A first entry from the future, or one with no readable time, does not rotate the
  // log.
  const struct {
    std::string first_line;
    bool rotates;
  } cases[] = {
      {"{\"ts\":\"" + time::rfc3339_utc(now_ - (30 * 24h + 23h)) + "\"}", false},
      {"{\"ts\":\"" + time::rfc3339_utc(now_ - 31 * 24h) + "\"}", true},
      {"  {\"ts\":\"2026-11-01T12:00:00+03:00\"}  ", true},
      {"{\"ts\":\"" + time::rfc3339_utc(now_ + 400 * 24h) + "\"}", false},
      {"{\"ts\":\"long ago\"}", false},
      {"{\"ts\":17}", false},
      {"not json at all", false},
  };
  for (const auto& c : cases) {
    // An archive left by an earlier rotating case would make a later one look as if it had
    // rotated.
    std::filesystem::remove(archive(1));
    // The second line is recent, so the rotating cases prove that the first entry decides.
    write_text(log(), c.first_line + "\n{\"ts\":\"2026-12-17T00:00:00Z\"}\n");
    ASSERT_TRUE(AuditLog::open(dir_, clock_).has_value());
    EXPECT_EQ(std::filesystem::exists(archive(1)), c.rotates) << c.first_line;
  }
}

TEST_F(AuditLogFiles, RotationShiftsTheArchivesAndDropsTheOldest) {
  write_text(log(), "L");
  // Five archives are planted although three are kept. L moves to 1, 1 to 2 and 2 to 3; the old 3
  // is lost, and the surplus 4 and 5 are removed too.
  for (std::uint32_t k = 1; k <= 5; ++k) write_text(archive(k), std::to_string(k));
  auto opened = AuditLog::open(dir_, clock_);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->rotate_now().has_value());
  EXPECT_EQ(read_text(log()), "");
  EXPECT_EQ(read_text(archive(1)), "L");
  EXPECT_EQ(read_text(archive(2)), "1");
  EXPECT_EQ(read_text(archive(3)), "2");
  EXPECT_FALSE(std::filesystem::exists(archive(4)));
  EXPECT_FALSE(std::filesystem::exists(archive(5)));
  EXPECT_EQ(testing::mode_of(log()), 0600);

  // The fresh file is the one the handle writes to.
  ASSERT_TRUE(opened->write(entry(AuditAction::Sign, true)).has_value());
  EXPECT_EQ(read_text(log()), *entry_line(entry(AuditAction::Sign, true)));
}

TEST_F(AuditLogFiles, RotationWithOnlyTheLogLeavesOneArchive) {
  write_text(log(), "L");
  // Archives that do not exist yet are no error; there is simply nothing to shift.
  ASSERT_TRUE(AuditLog::open(dir_, clock_)->rotate_now().has_value());
  EXPECT_EQ(read_text(archive(1)), "L");
  EXPECT_EQ(read_text(log()), "");
  EXPECT_FALSE(std::filesystem::exists(archive(2)));
}

TEST_F(AuditLogFiles, FailedRotationReportsTheIoErrorAndLeavesFilesAsFarAsItGot) {
  write_text(log(), "L");
  write_text(archive(2), "2");
  // A directory with content blocks the name of the third archive, so rotation stops with EISDIR.
  // That happens before the log itself moves, which is why its text is still in place.
  std::filesystem::create_directories(archive(3) / "blocker");
  auto failed = AuditLog::open(dir_, clock_)->rotate_now();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, AuditErrorKind::Rotation);
  EXPECT_EQ(display(failed.error()), "rotation failed: " + IoError::from_errno(EISDIR).text);
  EXPECT_EQ(read_text(log()), "L");
}

TEST_F(AuditLogFiles, ConcurrentWritersNeverMixLines) {
  constexpr int kThreads = 8, kEntries = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < kEntries; ++i) {
        AuditEntry e = entry(AuditAction::SignPdf, true);
        // Letter and length differ per thread, 200 to 207 characters, so writes that ran into each
        // other would not give well-formed lines.
        e.error = std::string(200 + t, static_cast<char>('a' + t));
        // A new handle is opened for each entry, so the lines must hold together across handles
        // and not just within one.
        auto opened = AuditLog::open(dir_, clock_);
        if (opened) (void)opened->write(e);
      }
    });
  }
  for (auto& w : writers) w.join();
  const std::string text = read_text(log());
  std::size_t lines = 0;
  // Each piece up to a newline must parse as JSON. Write errors were ignored in the threads, so a
  // lost entry shows up here as a count below 8 * 40 = 320.
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const auto parsed = json::parse(std::string_view(text).substr(start, end - start));
    ASSERT_TRUE(parsed.has_value());
    start = end + 1;
  }
  EXPECT_EQ(lines, std::size_t{kThreads * kEntries});
}

}  // namespace
}  // namespace kalvex::audit

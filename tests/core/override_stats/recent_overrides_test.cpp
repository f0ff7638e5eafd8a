/*
 * Checks how gate overrides are counted from a JSON-lines audit log. Each test writes a log into a
 * temporary directory and compares the count, first with a fixed "now" through count_overrides_in,
 * then with the real clock and home directory through recent_override_count.
 */
#include "core/override_stats/recent_overrides.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using override_stats::count_overrides_in;

// Binary mode lets the \r\n and the \xff of the tests reach the disk unchanged.
void write(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

const time::Instant kNow = *time::parse_rfc3339("2026-12-19T12:00:00Z");

TEST_F(TempDirTest, CountsOverridesOfTheLastSevenDaysByTheirInstant) {
  const auto log = dir_ / "audit.log";
  write(
      log,
      R"({"ts":"2026-12-12T12:00:00Z","error":"CERT_GATE_OVERRIDE_UNVERIFIABLE"})"
      "\n"
      R"({"ts":"2026-12-12T11:59:59Z","error":"CERT_GATE_OVERRIDE_UNVERIFIABLE"})"
      "\n"
      R"({"ts":"2026-12-12T15:00:00+03:00","error":"CERT_GATE_OVERRIDE_GATE_DISABLED"})"
      "\r\n"
      R"({"ts":"2026-12-12T14:59:59+03:00","error":"CERT_GATE_OVERRIDE_X"})"
      "\n"
      "not json at all\n"
      R"({"ts":"2026-12-18T10:00:00Z","error":"TIMESTAMP_REQUIRED_ABORT"})"
      "\n"
      R"({"ts":"2026-12-18T10:00:00Z","error":"cert_gate_override_x"})"
      "\n"
      R"({"ts":"yesterday","error":"CERT_GATE_OVERRIDE_X"})"
      "\n"
      R"({"ts":1766000000,"error":"CERT_GATE_OVERRIDE_X"})"
      "\n"
      R"({"error":"CERT_GATE_OVERRIDE_X"})"
      "\n"
      R"({"ts":"2026-12-19T11:00:00.5Z","error":"CERT_GATE_OVERRIDE_UNVERIFIABLE","success":true})");
  // The three are the first, the third and the last entry. Exactly seven days back still counts,
  // and 15:00+03:00 is that same instant, 12:00Z; one second earlier is out in either zone. The
  // last entry shows that fractional seconds, further fields and a missing final newline do no
  // harm.
  EXPECT_EQ(count_overrides_in(log, kNow), 3u);
}

TEST_F(TempDirTest, AMissingOrNonUtf8LogCountsNothing) {
  EXPECT_EQ(count_overrides_in(dir_ / "none.log", kNow), 0u);
  const auto log = dir_ / "audit.log";
  // The first line alone would count. One invalid byte on a later line discards the whole log.
  write(log, "{\"ts\":\"2026-12-19T11:00:00Z\",\"error\":\"CERT_GATE_OVERRIDE_X\"}\n\xff\n");
  EXPECT_EQ(count_overrides_in(log, kNow), 0u);
}

TEST_F(TempDirTest, RecentOverrideCountReadsTheDataDirectorysAuditLog) {
  // HOME must point at the temporary directory before the first count, or the real user's log
  // would be read.
  EnvOverrides env("HOME", dir_.string());
  EXPECT_EQ(override_stats::recent_override_count(), 0u);
  const std::string now = time::rfc3339_utc(time::system_now());
  const std::string line = R"({"ts":")" + now + R"(","error":"CERT_GATE_OVERRIDE_UNVERIFIABLE"})";
  write(dir_ / ".kalvex-qes" / "audit.log", line + "\n" + line + "\n");
  write(dir_ / ".kalvex-qes" / "audit.log.1", line + "\n");
  // Two and not three: the entry in audit.log.1 is left out.
  EXPECT_EQ(override_stats::recent_override_count(), 2u);
}

}  // namespace
}  // namespace kalvex::testing

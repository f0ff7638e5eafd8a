/*
 * Checks the audit log from the outside: HOME is pointed at a temporary folder, events are
 * written, and the resulting file is compared as text. It also covers how a document path is cut
 * down to a file name, and a user without a home folder, for whom nothing may be written.
 */
#include "app/commands/audit/audit_event.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/unprivileged_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands {
namespace {

using AuditEvent = testing::TempDirTest;

TEST_F(AuditEvent, WritesOneLineInTheDataDirectoryWithTheDocumentsFileNameOnly) {
  testing::EnvOverrides home("HOME", dir_.string());
  audit_event(audit::AuditAction::SignPdf, true, std::nullopt,
              std::filesystem::path("/home/ayşe/Belgeler/2026/Sözleşme.pdf"), "ab12", "B-T",
              "Müdür");
  // Arguments left out give no key at all in the line, not a null: this one has neither a file nor
  // a level.
  audit_event(audit::AuditAction::LoginFailed, false, "TOKEN_LOCKED");
  const auto log = dir_ / ".kalvex-qes" / "audit.log";
  // Only the owner may enter the folder.
  EXPECT_EQ(testing::mode_of(dir_ / ".kalvex-qes"), 0700);
  const auto text = file::read_all(log);
  ASSERT_TRUE(text.has_value());
  // The line breaks inside the raw string belong to the pattern, and regex_match must cover the
  // whole text, so exactly two lines, each ended, are accepted.
  const std::regex expected(
      R"(\{"ts":"[0-9T:.Z-]+","action":"sign_pdf","cert_thumbprint":"ab12","success":true,)"
      R"("file":"Sözleşme.pdf","pades_level":"B-T","role_name":"Müdür"\}
\{"ts":"[0-9T:.Z-]+","action":"login_failed","success":false,"error":"TOKEN_LOCKED"\}
)");
  EXPECT_TRUE(std::regex_match(std::string(as_text(*text)), expected)) << as_text(*text);
}

// A trailing slash or dot is passed over, while "/" and a final ".." give no name. The invalid
// byte 0xff becomes the three bytes of U+FFFD, so the result is valid UTF-8.
TEST(DocumentFileName, TakesTheLastComponent) {
  const struct {
    std::string_view path;
    std::optional<std::string_view> name;
  } cases[] = {
      {"/a/b/c.pdf", "c.pdf"}, {"c.pdf", "c.pdf"},
      {"/a/b/", "b"},          {"/a/b/.", "b"},
      {"/", std::nullopt},     {"/a/..", std::nullopt},
      {"", std::nullopt},      {"/a/\xff.pdf", "\xef\xbf\xbd.pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document_file_name(c.path), c.name) << c.path;
  }
}

// The working directory is open to the unknown user, so a log written
// relative to it would show.
TEST(AuditEventWithoutHome, DoesNothingAndReturns) {
  testing::TempDir cwd;
  std::filesystem::permissions(cwd.path(), std::filesystem::perms::all);
  // Exit code 0 shows that the call returned normally instead of ending the process.
  EXPECT_EQ(testing::exit_code_without_home(
                [] {
                  audit_event(audit::AuditAction::SignPdf, false, "X");
                  return 0;
                },
                cwd.path()),
            0);
  EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

}  // namespace
}  // namespace kalvex::commands

/*
 * Checks how an error reported by the frontend becomes one log line, and how the log folder is
 * created and opened. The formatting is tested as a pure function on its own, then once through a
 * captured log. The folder tests point HOME at a temporary directory and use a headless shell that
 * remembers what it was asked to open.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/diagnostics/diagnostics_commands.hpp"
#include "platform/shell/headless/headless_shell.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::diagnostics {
namespace {

TEST(ClientErrorLine, CutsTheTextsAndWritesOnlyTheLocationPartsGiven) {
  const std::string m2000(2000, 'm');
  struct Case {
    ClientError error;
    std::string line;
  };
  // The limits are 2000 characters for the message, 500 for the source and 8000 for the stack:
  // 2000 stay whole, while 2001 become the first 2000 plus "...". The location builds from the
  // left, so a column without a line is dropped, and so are both without a source. A stack of
  // nothing but whitespace counts as none.
  const Case cases[] = {
      {{"boom", {}, "app.js", 3, 9}, "[frontend] boom @ app.js:3:9"},
      {{"boom", {}, "app.js", 3, {}}, "[frontend] boom @ app.js:3"},
      {{"boom", {}, "app.js", {}, 9}, "[frontend] boom @ app.js"},
      {{"boom", "  at f\n", {}, 3, 9}, "[frontend] boom\nstack:\n  at f\n"},
      {{"boom", " \n\t", {}, {}, {}}, "[frontend] boom"},
      {{"", {}, {}, {}, {}}, "[frontend] "},
      {{m2000, {}, {}, {}, {}}, "[frontend] " + m2000},
      {{m2000 + "x", {}, {}, {}, {}}, "[frontend] " + m2000 + "..."},
      {{"ğ", {}, std::string(501, 'u'), {}, {}}, "[frontend] ğ @ " + std::string(500, 'u') + "..."},
      {{"e", std::string(8001, 's'), {}, {}, {}},
       "[frontend] e\nstack:\n" + std::string(8000, 's') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(client_error_line(c.error), c.line);
}

TEST(LogClientError, WritesOneErrorEventOfTheDiagnosticsTarget) {
  testing::CapturedLog log;
  log_client_error({"boom", {}, {}, {}, {}});
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  EXPECT_EQ(lines[0].target, "kalvex_imza_devod::commands::diagnostics");
  EXPECT_EQ(lines[0].message, "[frontend] boom");
}

TEST(OpenLogDir, CreatesTheFolderOnAFreshInstallationAndOpensIt) {
  testing::TempDir home;
  testing::EnvOverrides env("HOME", home.path().string());
  shell::HeadlessShell shell({});
  const auto path = open_log_dir(shell);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, (home.path() / ".kalvex-qes" / "logs").string());
  EXPECT_TRUE(std::filesystem::is_directory(*path));
  EXPECT_EQ(shell.opened(), std::vector<std::string>{*path});
}

TEST(OpenLogDir, ReportsAFolderThatCannotBeCreated) {
  testing::TempDir home;
  testing::EnvOverrides env("HOME", home.path().string());
  // The temporary stream closes at the end of the statement, leaving a plain file under the name
  // the data folder needs, so creating logs below it must fail.
  std::ofstream(home.path() / ".kalvex-qes") << "a file where the folder should be";
  shell::HeadlessShell shell({});
  const auto path = open_log_dir(shell);
  ASSERT_FALSE(path.has_value());
  EXPECT_TRUE(path.error().starts_with("Günlük klasörü oluşturulamadı: ")) << path.error();
  EXPECT_TRUE(shell.opened().empty());
}

}  // namespace
}  // namespace kalvex::commands::diagnostics

/*
 * Drives the bulk commands for picking paths, revealing results and cancelling, and compares the
 * page's replies with what the shell recorded. Environment hooks stand in for the desktop: one
 * supplies dialog answers from a file, the other names the log the opener appends to. Revealable
 * paths are registered through free functions before the app exists, so that list does not belong
 * to the app object.
 */
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "core/bulk/revealable_paths.hpp"
#include "tests/app/dispatch/headless_app.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = shell::Json;

constexpr std::string_view kRevealFailed = "Klasör açılamadı. Yolu dosya yöneticisinde açın.";

Json ok(Json value) { return {{"ok", std::move(value)}}; }
Json err(Json value) { return {{"err", std::move(value)}}; }

// Several items in either mode; an item that is no local path is dropped.
TEST_F(TempDirTest, BulkPickPathsAsksForSeveralPdfsOrFolders) {
  // The answers file holds one line per dialog, used in order, with tabs between the picked items.
  // The first line mixes a plain path, a percent-encoded file URL and a web URL, so two paths come
  // back from three items.
  ASSERT_TRUE(
      file::write_all(dir_ / "answers", as_bytes("/a/x.pdf\tfile:///b/y%20z.PDF\thttps://h/u.pdf\n"
                                                 "/a\t/b\n"
                                                 "cancel\n")));
  EnvOverrides hook{{"KALVEX_DIALOG_ANSWERS", (dir_ / "answers").string()}};
  HeadlessApp app;
  EXPECT_EQ(app.call("bulk_pick_paths", {{"directory", false}}),
            ok(Json::array({"/a/x.pdf", "/b/y z.PDF"})));
  EXPECT_EQ(app.call("bulk_pick_paths", {{"directory", true}}), ok(Json::array({"/a", "/b"})));
  // The third answer is a cancel, which gives an empty array and not an error.
  EXPECT_EQ(app.call("bulk_pick_paths", {{"directory", true}}), ok(Json::array()));

  const auto dialogs = app.shell().dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, shell::DialogKind::OpenFiles);
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].name, "PDF Belgesi");
  EXPECT_EQ(dialogs[0].filters[0].patterns, (std::vector<std::string>{"*.pdf", "*.PDF"}));
  EXPECT_EQ(dialogs[1].kind, shell::DialogKind::OpenFolders);
  EXPECT_TRUE(dialogs[1].filters.empty());
  for (const auto& dialog : dialogs) EXPECT_EQ(dialog.title, "");
}

// Only what a run produced reaches the opener, as its one argument.
TEST_F(TempDirTest, BulkRevealOpensOnlyWhatARunProduced) {
  const auto output = dir_ / "imzali" / "rapor_imzali.pdf";
  // Registering one output admits both the file and its folder, as the two successful calls below
  // show.
  bulk::revealable::add_output(output);
  HeadlessApp app;
  EXPECT_EQ(app.call("bulk_reveal", {{"path", output.string()}}), ok(nullptr));
  EXPECT_EQ(app.call("bulk_reveal", {{"path", output.parent_path().string()}}), ok(nullptr));
  EXPECT_EQ(app.call("bulk_reveal", {{"path", "/usr/bin/xterm"}}), err(kRevealFailed));
  // This path lies in the folder of a registered output but was not registered itself; being
  // inside a permitted folder is not enough.
  EXPECT_EQ(app.call("bulk_reveal", {{"path", (dir_ / "imzali" / "x.pdf").string()}}),
            err(kRevealFailed));
  EXPECT_EQ(app.shell().opened(),
            (std::vector<std::string>{output.string(), output.parent_path().string()}));
}

TEST_F(TempDirTest, BulkRevealReportsAFailedOpener) {
  const auto report = dir_ / "reports" / "bulk-20260101-120000.csv";
  bulk::revealable::add(report);
  // The opener hook cannot append to a folder, so the opener fails.
  EnvOverrides hook{{"KALVEX_OPENER_LOG", dir_.string()}};
  HeadlessApp app;
  EXPECT_EQ(app.call("bulk_reveal", {{"path", report.string()}}), err(kRevealFailed));
}

TEST(BulkCancel, SetsTheFlagWithOrWithoutARun) {
  HeadlessApp app;
  EXPECT_FALSE(app.state().bulk_cancel.requested());
  // No run was started here; the request still succeeds, and repeating it leaves the flag set.
  EXPECT_EQ(app.call("bulk_cancel"), ok(nullptr));
  EXPECT_TRUE(app.state().bulk_cancel.requested());
  EXPECT_EQ(app.call("bulk_cancel"), ok(nullptr));
  EXPECT_TRUE(app.state().bulk_cancel.requested());
}

}  // namespace
}  // namespace kalvex::testing

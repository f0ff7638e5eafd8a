// Every command that asks through a native dialog, when the dialog ends
// without any answer (torn down by the system): the page gets that command's
// own text, not a cancel.
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/app/dispatch/headless_app.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = shell::Json;

TEST_F(TempDirTest, ADialogClosedWithoutAnswerGivesEachCommandsText) {
  constexpr std::string_view kFile = "Dosya seçme penceresi beklenmedik şekilde kapandı";
  constexpr std::string_view kFolder = "Klasör seçme penceresi beklenmedik şekilde kapandı";
  constexpr std::string_view kPick = "Seçim penceresi beklenmedik şekilde kapandı";
  const struct {
    std::string cmd;
    Json args;
    std::string_view text;
  } cases[] = {
      {"open_pdf", Json::object(), kFile},
      {"pick_pkcs11_module", Json::object(), kFile},
      {"trust_root_preview_file", Json::object(), kFile},
      {"verify_document", Json::object(), kFile},
      {"verify_folder", Json::object(), kFolder},
      {"bulk_pick_paths", {{"directory", false}}, kPick},
  };
  std::string answers;
  for (std::size_t i = 0; i < std::size(cases); ++i) answers += "closed\n";
  ASSERT_TRUE(file::write_all(dir_ / "answers", as_bytes(answers)));
  EnvOverrides hook{{"KALVEX_DIALOG_ANSWERS", (dir_ / "answers").string()}};
  HeadlessApp app;
  for (const auto& c : cases) {
    EXPECT_EQ(app.call(c.cmd, c.args), (Json{{"err", c.text}})) << c.cmd;
  }
  EXPECT_EQ(app.shell().dialogs().size(), std::size(cases));
}

}  // namespace
}  // namespace kalvex::testing

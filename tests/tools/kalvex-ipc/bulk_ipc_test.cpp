// The small bulk commands through the real dispatcher: a scan of a folder
// that links back to itself, the PIN state without a token, cancel, and a
// reveal that a page cannot point at a file of its choosing.
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/pdf_tree.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json call(std::string_view cmd, Json args = Json::object()) {
  return Json{{"cmd", cmd}, {"args", std::move(args)}};
}

class KalvexIpcBulk : public TempDirTest {
 protected:
  std::vector<Json> replies(
      const std::vector<Json>& calls,
      std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    env.push_back({"HOME", (dir_ / "home").string()});
    env.push_back({"KALVEX_DIALOG_ANSWERS", (dir_ / "answers").string()});
    env.push_back({"KALVEX_OPENER_LOG", (dir_ / "opened").string()});
    auto lines = replies_of(run_kalvex_ipc(calls, std::move(env)));
    EXPECT_EQ(lines.size(), calls.size());
    return lines;
  }
};

// The top folder is reached again through alt/yukari; each file is listed
// once, the failure folder and the text file not at all, a name that is not
// UTF-8 by its display text.
TEST_F(KalvexIpcBulk, ScansATreeThatLinksBackToItsTop) {
  const auto tree = make_pdf_tree(dir_ / "belgeler");
  const auto lines = replies({call(
      "bulk_scan",
      {{"paths", {tree.root.string(), (tree.root / "a.PDF").string(), (dir_ / "yok").string()}}})});
  ASSERT_EQ(lines.size(), 1u);
  const Json& listed = lines[0]["ok"];
  ASSERT_TRUE(listed.is_array()) << lines[0];
  std::vector<std::string> names, paths;
  for (const Json& doc : listed) {
    names.push_back(doc["name"]);
    paths.push_back(doc["path"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta.pdf", "a.PDF", "b.pdf", "belge.pdf", "bozuk.pdf",
                                             "e.pdf", "parolali.pdf"}));
  EXPECT_EQ(paths[3], (tree.root / "alt" / "\xEF\xBF\xBD\xEF\xBF\xBD.pdf").string());
  EXPECT_EQ(listed[1]["title"], "Alfa");
  EXPECT_EQ(listed[6]["encrypted"], true);
  EXPECT_EQ(listed[6]["readable"], false);
}

TEST_F(KalvexIpcBulk, PickPathsAnswersFromTheDialog) {
  ASSERT_TRUE(file::write_all(dir_ / "answers", as_bytes("/a/x.pdf\t/b/y.PDF\ncancel\n")));
  const auto lines = replies({call("bulk_pick_paths", {{"directory", false}}),
                              call("bulk_pick_paths", {{"directory", true}})});
  EXPECT_EQ(lines, (std::vector<Json>{{{"ok", Json::array({"/a/x.pdf", "/b/y.PDF"})}},
                                      {{"ok", Json::array()}}}));
}

// No module is installed here, so no token is present either.
TEST_F(KalvexIpcBulk, PinStatusIsOkWithoutAToken) {
  EXPECT_EQ(replies({call("bulk_pin_status")}), (std::vector<Json>{{{"ok", "ok"}}}));
}

TEST_F(KalvexIpcBulk, CancelAnswersNullAndRevealStartsNothingForAPathNoRunMade) {
  const auto document = dir_ / "belge.pdf";
  ASSERT_TRUE(file::write_all(document, as_bytes(one_page_pdf())));
  const auto lines =
      replies({call("bulk_cancel"), call("bulk_reveal", {{"path", document.string()}}),
               call("bulk_reveal", {{"path", "/usr/bin/xterm"}})});
  const Json refused = {{"err", "Klasör açılamadı. Yolu dosya yöneticisinde açın."}};
  EXPECT_EQ(lines, (std::vector<Json>{{{"ok", nullptr}}, refused, refused}));
  EXPECT_FALSE(fs::exists(dir_ / "opened"));
}

}  // namespace
}  // namespace kalvex::testing

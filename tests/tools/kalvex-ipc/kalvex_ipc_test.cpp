#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "base/file.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

const std::filesystem::path kTool = KALVEX_BIN_DIR "/kalvex-ipc";

// A private home and the two shell hooks' files.
class KalvexIpc : public ::testing::Test {
 protected:
  // Runs the tool on these lines; its stdout lines as JSON.
  std::vector<Json> run_lines(const std::string& input, int expected_exit = 0) {
    RunOptions options;
    options.env = {{"HOME", home_.path().string()},
                   {"KALVEX_DIALOG_ANSWERS", answers_.string()},
                   {"KALVEX_OPENER_LOG", opener_log_.string()}};
    options.input = to_bytes(input);
    options.timeout = std::chrono::seconds(60);
    const auto result = run(kTool, {}, options);
    EXPECT_TRUE(result) << result.error();
    if (!result) return {};
    EXPECT_EQ(result->status.code, expected_exit) << result->err;
    std::vector<Json> lines;
    std::istringstream out(result->out);
    for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  void answer_dialogs(const std::string& lines) {
    ASSERT_TRUE(file::write_all(answers_, as_bytes(lines)));
  }

  std::string opener_log() const {
    const auto text = file::read_all(opener_log_);
    return text ? std::string(as_text(*text)) : "";
  }

  TempDir home_;
  std::filesystem::path answers_ = home_ / "dialog-answers";
  std::filesystem::path opener_log_ = home_ / "opened";
};

// With no module anywhere the setup step's event comes first.
TEST_F(KalvexIpc, AnswersEachLineInOrderAndEndsWithStdin) {
  const auto lines = run_lines(
      "{\"cmd\":\"app_version\",\"args\":7}\n"
      "[1]\n"
      "{\"args\":{}}\n"
      "{\"cmd\":\"app_versio\"}\n"
      "{\"cmd\":\"plugin:dialog|open\"}\n"
      "{\"cmd\":\"log_client_error\",\"args\":{\"message\":\"x\",\"line\":-1}}\n");
  const std::vector<Json> expected = {
      {{"event", "show-setup-wizard"}, {"payload", nullptr}},
      {{"ok", "0.3.2"}},
      {{"err", "kalvex-ipc: the line is not a JSON object"}},
      {{"err", "kalvex-ipc: \"cmd\" is missing or not a string"}},
      {{"err", "Command app_versio not found"}},
      {{"err", "Command plugin:dialog|open not allowed by ACL"}},
      {{"err",
        "invalid args `line` for command `log_client_error`: invalid value: integer `-1`, "
        "expected u32"}},
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(KalvexIpc, ExitAppEndsTheToolAfterItsReply) {
  EXPECT_EQ(run_lines("{\"cmd\":\"exit_app\"}\n{\"cmd\":\"app_version\"}\n").back(),
            Json({{"ok", nullptr}}));
}

TEST_F(KalvexIpc, OpensOnlyAllowedLinks) {
  const auto lines = run_lines(
      "{\"cmd\":\"open_external\",\"args\":{\"url\":\"https://destek.kalvex.com.tr/a\"}}\n"
      "{\"cmd\":\"open_external\",\"args\":{\"url\":\"https://evil.com\\\\@kalvex.com.tr/\"}}\n"
      "{\"cmd\":\"open_driver_url\",\"args\":{\"url\":\"https://kalvex.com.tr/yardim/surucu/"
      "akis\"}}\n"
      "{\"cmd\":\"open_driver_url\",\"args\":{\"url\":\"https://kalvex.com.tr/yardim/\"}}\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], Json({{"ok", nullptr}}));
  EXPECT_EQ(lines[2], Json({{"err", "blocked: only https kalvex.com.tr links are allowed"}}));
  EXPECT_EQ(lines[3], Json({{"ok", nullptr}}));
  EXPECT_EQ(lines[4], Json({{"err", "blocked: yalnız /yardim/surucu/ yolu açılabilir"}}));
  EXPECT_EQ(opener_log(),
            "https://destek.kalvex.com.tr/a\nhttps://kalvex.com.tr/yardim/surucu/akis\n");
}

class KalvexIpcToken : public KalvexIpc {
 protected:
  void SetUp() override {
    auto made = SoftHsmToken::create();
    ASSERT_TRUE(made) << made.error();
    token_ = std::move(*made);
  }
  std::unique_ptr<SoftHsmToken> token_;
};

// The page picks the module (the dialog hook answers), pins it, and the token
// worker then lists the token's certificates through the pinned module.
TEST_F(KalvexIpcToken, PicksPinsAndListsTheTokensCertificates) {
  const std::string module = token_->module().string();
  answer_dialogs(module + "\ncancel\n");
  const auto lines =
      run_lines("{\"cmd\":\"set_manual_module_path\",\"args\":{\"path\":\"" + module + "\"}}\n" +
                "{\"cmd\":\"pick_pkcs11_module\"}\n" +
                "{\"cmd\":\"set_manual_module_path\",\"args\":{\"path\":\"" + module + "\"}}\n" +
                "{\"cmd\":\"list_certificates\"}\n" + "{\"cmd\":\"pick_pkcs11_module\"}\n");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1],
            Json({{"ok",
                   {{"kind", "rejectedPath"},
                    {"message", "Kart yazılımı dosyasını seçme penceresinden seçin."}}}}));
  EXPECT_EQ(lines[2], Json({{"ok", module}}));
  const Json& pinned = lines[3]["ok"];
  ASSERT_EQ(pinned["kind"], "ok") << lines[3];
  const Json& listed = lines[4]["ok"];
  ASSERT_TRUE(listed.is_array()) << lines[4];
  ASSERT_EQ(listed.size(), pinned["certs"].size());
  ASSERT_FALSE(listed.empty());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i]["thumbprint"], pinned["certs"][i]["thumbprint"]);
    EXPECT_FALSE(listed[i]["subject_cn"].get<std::string>().empty());
  }
  EXPECT_EQ(lines[5], Json({{"ok", nullptr}}));  // the second dialog was cancelled
}

}  // namespace
}  // namespace kalvex::testing

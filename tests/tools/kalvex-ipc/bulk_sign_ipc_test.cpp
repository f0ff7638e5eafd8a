// bulk_sign through the real dispatcher in kalvex-ipc: signed in at the fake
// account service, a SoftHSM2 token behind the real sign-worker, the module
// picked through the dialog hook. Outputs are checked with pdfsig and qpdf.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kPassword = "Gizli-Parola-42";

Json call(std::string_view cmd, Json args = Json::object()) {
  return Json{{"cmd", cmd}, {"args", std::move(args)}};
}

std::string read_text(const fs::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

class BulkSignThroughIpc : public KeyringTest, public AccountServiceTest {
 protected:
  static void SetUpTestSuite() {
    KeyringTest::SetUpTestSuite();
    AccountServiceTest::SetUpTestSuite();
  }
  void SetUp() override {
    KeyringTest::SetUp();
    AccountServiceTest::SetUp();
    auto made = SoftHsmToken::create();
    ASSERT_TRUE(made) << made.error();
    token_ = std::move(*made);
    fake_->seed({{"users", {{{"email", "bulk@example.com"}, {"password", kPassword}}}}});
    fs::create_directories(docs_);
    ASSERT_TRUE(file::write_all(docs_ / "sozlesme.pdf", read_file(pdf_fixtures() / "classic.pdf")));
    ASSERT_TRUE(file::write_all(docs_ / "ek.pdf", read_file(pdf_fixtures() / "rotated.pdf")));
    ASSERT_TRUE(
        file::write_all(docs_ / "parolali.pdf", read_file(pdf_fixtures() / "encrypted.pdf")));
    ASSERT_TRUE(
        file::write_all(home_ / "dialog-answers", as_bytes(token_->module().string() + "\n")));
  }

  // Every line one process printed.
  std::vector<Json> run_calls(const std::vector<Json>& calls) {
    auto env = bus_->environment();
    env.insert(env.end(), {{"HOME", home_.path().string()},
                           {"KALVEX_API_BASE_URL", fake_->base_url()},
                           {"KALVEX_API_CA_FILE", fake_->ca_file().string()},
                           {"KALVEX_DIALOG_ANSWERS", (home_ / "dialog-answers").string()},
                           {"KALVEX_OPENER_LOG", (home_ / "opened").string()},
                           {"KALVEX_DISABLE_PRESIGN_GATE", "1"},
                           {"SOFTHSM2_CONF", token_->config().string()}});
    return run_kalvex_ipc(calls, std::move(env));
  }

  std::string saved_template_id() {
    const Json slot = {{"slot_id", "s1"},
                       {"role_name", "Onaylayan"},
                       {"page", 0},
                       {"rect_fraction", {{"x", 0.55}, {"y", 0.8}, {"w", 0.35}, {"h", 0.1}}},
                       {"appearance",
                        {{"title", "İmza"},
                         {"text_lines", Json::array()},
                         {"layout", "image-left"},
                         {"image_ratio", 40},
                         {"border", true}}}};
    const Json record = {{"id", ""},
                         {"name", "Toplu"},
                         {"pages", Json::array({{{"page", 0}, {"w", 612}, {"h", 792}}})},
                         {"slots", Json::array({slot})}};
    const auto lines = run_calls({call("template_save", {{"template", record}})});
    if (lines.empty() || !lines.back().contains("ok") || !lines.back()["ok"].is_object()) {
      ADD_FAILURE() << (lines.empty() ? "no reply" : lines.back().dump());
      return "";
    }
    return lines.back()["ok"]["id"];
  }

  std::string thumbprint() const {
    return hex::encode(crypto::sha256(read_file(token_->signer_cert())));
  }

  Json bulk_args(const std::string& template_id, Json changes = Json::object()) {
    Json args = {{"file_paths",
                  {(docs_ / "sozlesme.pdf").string(), (docs_ / "parolali.pdf").string(),
                   (docs_ / "ek.pdf").string()}},
                 {"template_id", template_id},
                 {"role_name", "Onaylayan"},
                 {"cert_thumbprint", thumbprint()},
                 {"pin", token_->pin()},
                 {"confirm_revocation_unavailable", true}};
    args.update(changes);
    return {{"args", args}, {"channel", "__CHANNEL__:1"}};
  }

  std::vector<Json> session_then(std::vector<Json> calls) {
    std::vector<Json> all = {
        call("auth_login",
             {{"email", "bulk@example.com"}, {"password", kPassword}, {"rememberDevice", false}}),
        call("pick_pkcs11_module"),
        call("set_manual_module_path", {{"path", token_->module().string()}})};
    all.insert(all.end(), calls.begin(), calls.end());
    return run_calls(all);
  }

  static std::vector<Json> channel_messages(const std::vector<Json>& lines) {
    std::vector<Json> out;
    for (const Json& line : lines) {
      if (line.contains("channel")) out.push_back(line["message"]);
    }
    return out;
  }

  TempDir home_{"ipc-bulk"};
  fs::path docs_ = home_ / "docs";
  std::unique_ptr<SoftHsmToken> token_;
};

TEST_F(BulkSignThroughIpc, SignsOnTheTokenAndFailsTheEncryptedFileIntoItsFolder) {
  const std::string id = saved_template_id();
  ASSERT_FALSE(id.empty());
  const auto lines = session_then({call("bulk_sign", bulk_args(id))});
  ASSERT_FALSE(lines.empty());
  const Json reply = lines.back();
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  EXPECT_EQ(reply["ok"]["ok"], 2);
  EXPECT_EQ(reply["ok"]["failed"], 1);
  EXPECT_EQ(reply["ok"]["aborted_code"], nullptr);
  EXPECT_EQ(reply["ok"]["error_dirs"], Json::array({(docs_ / "hatali").string()}));

  const auto events = channel_messages(lines);
  std::vector<std::string> types;
  for (const Json& e : events) types.push_back(e["type"]);
  EXPECT_EQ(types, (std::vector<std::string>{"started", "pin_gate", "file_started",
                                             "file_succeeded", "file_started", "file_failed",
                                             "file_started", "file_succeeded", "finished"}));
  EXPECT_EQ(events[0]["mode"], "persistent_session");
  for (const Json& e : events) {
    if (e["type"] != "file_succeeded") continue;
    const std::string output = e["output"];
    EXPECT_TRUE(output.starts_with((docs_ / "imzali").string())) << output;
    const auto pdfsig = run_tool("pdfsig", {output});
    EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
        << pdfsig.out;
    EXPECT_EQ(run_tool("qpdf", {"--check", output}).code, 0) << output;
  }
  EXPECT_EQ(read_text(docs_ / "hatali" / "parolali.pdf"), read_text(docs_ / "parolali.pdf"));
  const std::string audit = read_text(home_ / ".kalvex-qes" / "audit.log");
  EXPECT_NE(audit.find("CERT_GATE_OVERRIDE_GATE_DISABLED"), std::string::npos) << audit;
  EXPECT_EQ(audit.find(token_->pin()), std::string::npos);
}

// A second run keeps the first one's outputs byte for byte, and the failure
// list keeps both runs' lines.
TEST_F(BulkSignThroughIpc, ASecondRunLeavesTheFirstRunsFilesAndAddsToTheFailureList) {
  const std::string id = saved_template_id();
  ASSERT_FALSE(id.empty());
  const auto first = session_then({call("bulk_sign", bulk_args(id))});
  std::map<fs::path, std::string> outputs;
  for (const auto& entry : fs::directory_iterator(docs_ / "imzali")) {
    outputs[entry.path()] = read_text(entry.path());
  }
  ASSERT_EQ(outputs.size(), 2u);
  const auto second = session_then({call("bulk_sign", bulk_args(id))});
  ASSERT_TRUE(second.back().contains("ok")) << second.back().dump();
  for (const auto& [path, bytes] : outputs) EXPECT_EQ(read_text(path), bytes) << path;
  EXPECT_EQ(std::distance(fs::directory_iterator(docs_ / "imzali"), {}), 4);
  const std::string list = read_text(docs_ / "hatali" / "hatalar.txt");
  EXPECT_EQ(list,
            "dosya\thata_kodu\taçıklama\n"
            "parolali.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n"
            "parolali.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n");
}

TEST_F(BulkSignThroughIpc, AWrongPinStopsTheRunAtItsBeginning) {
  const std::string id = saved_template_id();
  ASSERT_FALSE(id.empty());
  const auto lines = session_then({call("bulk_sign", bulk_args(id, {{"pin", "000000"}}))});
  const auto events = channel_messages(lines);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], (Json{{"type", "batch_aborted"},
                             {"code", "PIN_HATASI"},
                             {"reason_tr", "PIN hatalı, işlem durduruldu"},
                             {"done", 0}}));
  EXPECT_EQ(lines.back()["ok"]["aborted_code"], "PIN_HATASI");
  EXPECT_FALSE(fs::exists(docs_ / "imzali"));
}

}  // namespace
}  // namespace kalvex::testing

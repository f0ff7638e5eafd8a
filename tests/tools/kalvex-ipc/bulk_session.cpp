#include "tests/tools/kalvex-ipc/bulk_session.hpp"

#include <algorithm>
#include <regex>
#include <sstream>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kPassword = "Gizli-Parola-42";

}  // namespace

void BulkIpcTest::SetUpTestSuite() {
  KeyringTest::SetUpTestSuite();
  AccountServiceTest::SetUpTestSuite();
  auto started = PkiPeers::start();
  if (!started) {
    suite_error_ = "the loopback peers did not start: " + started.error();
    return;
  }
  peers_.emplace(std::move(*started));
  auto made = SoftHsmToken::create(
      {.pki = SoftHsmToken::IssuingPki{peers_->pki_dir(), peers_->ocsp_url(), peers_->crl().url()},
       .ca_on_token = true});
  if (!made) {
    suite_error_ = "the SoftHSM token could not be made: " + made.error();
    return;
  }
  token_ = std::move(*made);
}

void BulkIpcTest::TearDownTestSuite() {
  token_.reset();
  peers_.reset();
  AccountServiceTest::TearDownTestSuite();
}

void BulkIpcTest::SetUp() {
  KeyringTest::SetUp();
  AccountServiceTest::SetUp();
  ASSERT_TRUE(peers_ && token_) << suite_error_;
  fake_->seed({{"users", {{{"email", kEmail}, {"password", kPassword}}}}});
  fs::create_directories(docs_);
  module_ = token_->module();
  signer_cert_ = token_->signer_cert();
  answer_dialogs({module_.string()});
  template_id_ = saved_template_id();
  ASSERT_FALSE(template_id_.empty());
}

void BulkIpcTest::answer_dialogs(const std::vector<std::string>& answers) {
  std::string text;
  for (const std::string& answer : answers) text += answer + "\n";
  ASSERT_TRUE(file::write_all(home_ / "dialog-answers", as_bytes(text)));
}

Env BulkIpcTest::environment(Env extra) const {
  Env env = bus_->environment();
  env.insert(env.end(), {{"HOME", home_.path().string()},
                         {"KALVEX_API_BASE_URL", fake_->base_url()},
                         {"KALVEX_API_CA_FILE", fake_->ca_file().string()},
                         {"KALVEX_DIALOG_ANSWERS", (home_ / "dialog-answers").string()},
                         {"KALVEX_OPENER_LOG", (home_ / "opened").string()},
                         {"KALVEX_DISABLE_PRESIGN_GATE", "1"},
                         {"SOFTHSM2_CONF", token_->config().string()}});
  // Later settings win, so a test can switch the gate back on.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<Json> BulkIpcTest::run_calls(const std::vector<Json>& calls, Env extra) {
  return run_kalvex_ipc(calls, environment(std::move(extra)));
}

std::vector<Json> BulkIpcTest::session_calls() const {
  return {
      call("auth_login", {{"email", kEmail}, {"password", kPassword}, {"rememberDevice", false}}),
      call("pick_pkcs11_module"),
      call("set_manual_module_path", {{"path", module_.string()}})};
}

std::vector<Json> BulkIpcTest::signed_in(const std::vector<Json>& calls, Env extra) {
  std::vector<Json> all = session_calls();
  all.insert(all.end(), calls.begin(), calls.end());
  return run_calls(all, std::move(extra));
}

std::string BulkIpcTest::saved_template_id() {
  const Json slot = {{"slot_id", "s1"},
                     {"role_name", kRole},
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

std::string BulkIpcTest::thumbprint() const {
  return hex::encode(crypto::sha256(read_file(signer_cert_)));
}

Json BulkIpcTest::bulk_sign(const std::vector<fs::path>& files, const Json& changes) {
  Json paths = Json::array();
  for (const fs::path& file : files) paths.push_back(file.string());
  Json args = {{"file_paths", std::move(paths)},
               {"template_id", template_id_},
               {"role_name", kRole},
               {"cert_thumbprint", thumbprint()},
               {"pin", token_->pin()},
               {"confirm_revocation_unavailable", true}};
  if (changes.is_object()) args.update(changes);
  return call("bulk_sign", {{"args", std::move(args)}, {"channel", "__CHANNEL__:1"}});
}

fs::path BulkIpcTest::add_pdf(const std::string& name, const std::string& fixture) {
  const fs::path path = docs_ / name;
  fs::create_directories(path.parent_path());
  EXPECT_TRUE(file::write_all(path, read_file(pdf_fixtures() / fixture)));
  return path;
}

std::vector<std::string> BulkIpcTest::audit_lines() const {
  const std::regex stamp(R"re("ts":"[^"]*",)re");
  std::vector<std::string> lines;
  std::istringstream text(read_text(data_dir() / "audit.log"));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(std::regex_replace(line, stamp, ""));
  }
  return lines;
}

std::vector<fs::path> BulkIpcTest::reports() const {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_dir() / "reports", error)) {
    found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

Json BulkIpcTest::call(std::string_view cmd, Json args) {
  return Json{{"cmd", cmd}, {"args", std::move(args)}};
}

std::vector<BulkIpcTest::CallResult> BulkIpcTest::per_call(const std::vector<Json>& lines) {
  std::vector<CallResult> results;
  std::vector<Json> messages;
  for (const Json& line : lines) {
    if (line.contains("channel")) {
      messages.push_back(line["message"]);
    } else if (line.contains("ok") || line.contains("err")) {
      results.push_back({line, std::exchange(messages, {})});
    }
  }
  return results;
}

std::vector<Json> BulkIpcTest::channel_messages(const std::vector<Json>& lines) {
  std::vector<Json> out;
  for (const Json& line : lines) {
    if (line.contains("channel")) out.push_back(line["message"]);
  }
  return out;
}

std::vector<std::string> BulkIpcTest::event_types(const std::vector<Json>& messages) {
  std::vector<std::string> types;
  for (const Json& m : messages) types.push_back(m.value("type", "?"));
  return types;
}

std::string BulkIpcTest::read_text(const fs::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

std::vector<std::string> BulkIpcTest::tree(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    entries.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace kalvex::testing

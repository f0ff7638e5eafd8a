/*
 * Builds the surroundings a signing test needs, feeds command lines to kalvex-ipc and picks apart
 * what it prints. The suite-wide step starts the peers and then the token that depends on them,
 * keeping a failure as text that the per-test step reports. The per-test step fills a home with
 * the trusted root, the approved module and an empty dialog script. A test builds calls with
 * sign_request and sign_pdf_call, sends them through run_signed_in, which puts a sign-in in front,
 * and reads the results from the lines with progress_steps or from disk with sign_audit_trail.
 */
#include "tests/tools/kalvex-ipc/signing_session.hpp"

#include <sys/stat.h>

#include <sstream>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The hash covers the file's raw bytes, so the file must be DER; the same certificate as PEM would
// give another value.
std::string thumbprint_of(const fs::path& der_file) {
  return hex::encode(crypto::sha256(read_file(der_file)));
}

void write_text(const fs::path& path, std::string_view text) {
  ASSERT_TRUE(file::write_all(path, as_bytes(text))) << path;
}

}  // namespace

void SigningSessionTest::SetUpTestSuite() {
  KeyringTest::SetUpTestSuite();
  AccountServiceTest::SetUpTestSuite();
  auto started = PkiPeers::start();
  if (!started) {
    // An error is kept here instead of asserted, and SetUp fails each test with it; token_ stays
    // empty on this path.
    start_error_ = "the loopback peers did not start: " + started.error();
    return;
  }
  peers_.emplace(std::move(*started));
  // The token's certificates need the PKI folder and the OCSP and CRL addresses, so the peers must
  // be up before this call.
  auto made = SoftHsmToken::create(
      {.pki = SoftHsmToken::IssuingPki{peers_->pki_dir(), peers_->ocsp_url(), peers_->crl().url()},
       .ca_on_token = true});
  if (!made) {
    start_error_ = "the SoftHSM token could not be made: " + made.error();
    return;
  }
  token_ = std::move(*made);
}

void SigningSessionTest::TearDownTestSuite() {
  // The token goes first, in the reverse of the order in which the two were made.
  token_.reset();
  peers_.reset();
  AccountServiceTest::TearDownTestSuite();
}

void SigningSessionTest::SetUp() {
  KeyringTest::SetUp();
  AccountServiceTest::SetUp();
  // A failed ASSERT in a base SetUp returns from that function alone, so it has to be looked for
  // here before its results are used.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(peers_ && token_) << start_error_;
  fake_->seed({{"users", {{{"email", kEmail}, {"password", kPassword}}}}});
  fs::create_directories(docs_);
  fs::create_directories(data_dir() / "trusted-roots");
  fs::permissions(data_dir(), fs::perms::owner_all);
  fs::copy_file(peers_->file("root.pem"), data_dir() / "trusted-roots" / "test-root.crt");
  // The module as the user approved it earlier: its path and its SHA-256.
  const std::string module = token_->module().string();
  // The hash is taken from the module file as it is now, so the approval matches whichever build
  // of the module is installed.
  write_text(data_dir() / "config.json",
             Json{{"pkcs11_module_path", module},
                  {"pkcs11_module_sha256", hex::encode(crypto::sha256(read_file(module)))}}
                 .dump());
  answer_dialogs({});
}

fs::path SigningSessionTest::add_pdf(const std::string& name, const std::string& fixture) const {
  const fs::path path = docs_ / name;
  EXPECT_TRUE(file::write_all(path, read_file(pdf_fixtures() / fixture))) << path;
  return path;
}

std::vector<std::string> SigningSessionTest::sign_audit_trail() const {
  std::vector<std::string> trail;
  for (const Json& entry : audit_entries(data_dir())) {
    const std::string action = entry.value("action", "");
    if (action != "sign_pdf" && action != "login_failed") continue;
    // A null error becomes "-", so a successful signing reads "sign_pdf:-". The entry is const, so
    // its "error" key must exist.
    trail.push_back(action + ":" +
                    (entry["error"].is_string() ? entry["error"].get<std::string>() : "-"));
  }
  return trail;
}

void SigningSessionTest::answer_dialogs(const std::vector<std::string>& answers) const {
  std::string text;
  for (const std::string& answer : answers) text += answer + "\n";
  write_text(home_ / "dialog-answers", text);
}

SigningSessionTest::Env SigningSessionTest::environment(const Env& extra) const {
  Env env = bus_->environment();
  env.insert(env.end(), {{"HOME", home_.path().string()},
                         {"KALVEX_API_BASE_URL", fake_->base_url()},
                         {"KALVEX_API_CA_FILE", fake_->ca_file().string()},
                         {"KALVEX_DIALOG_ANSWERS", (home_ / "dialog-answers").string()},
                         {"KALVEX_OPENER_LOG", (home_ / "opened").string()},
                         {"KALVEX_DISABLE_PRESIGN_GATE", std::nullopt},
                         {"SOFTHSM2_CONF", token_->config().string()}});
  // Extra entries are appended, not merged: a name that the fixture also sets appears twice, the
  // fixture's entry first.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<Json> SigningSessionTest::run(const std::vector<Json>& calls, const Env& env,
                                          std::vector<std::string> launcher) const {
  return run_kalvex_ipc(calls, environment(env), std::move(launcher));
}

std::vector<Json> SigningSessionTest::run_signed_in(const std::vector<Json>& calls,
                                                    const Env& env) const {
  // The sign-in shares one kalvex-ipc run with the calls and has to precede them.
  std::vector<Json> all = {ipc_call(
      "auth_login", {{"email", kEmail}, {"password", kPassword}, {"rememberDevice", false}})};
  all.insert(all.end(), calls.begin(), calls.end());
  std::vector<Json> lines = run(all, env);
  // The sign-in's reply is the first reply line; what came before it is its own.
  const auto reply = std::ranges::find_if(
      lines, [](const Json& line) { return line.contains("ok") || line.contains("err"); });
  EXPECT_TRUE(reply != lines.end() && reply->contains("ok"))
      << (reply == lines.end() ? "no reply to auth_login" : reply->dump());
  // EXPECT does not stop the function, so this return keeps the erase below from stepping past the
  // end.
  if (reply == lines.end()) return {};
  lines.erase(lines.begin(), reply + 1);
  return lines;
}

std::string SigningSessionTest::token_thumbprint() { return thumbprint_of(token_->signer_cert()); }

SigningSessionTest::Env SigningSessionTest::fake_module(const Env& knobs) {
  // Two certificate entries are joined by a semicolon; just the signer's carries the ":01" suffix.
  Env env = {{"KALVEX_IPC_PKCS11_MODULE", fake_module_path().string()},
             {"FAKE_P11_CERTS", "1:" + peers_->file("signer.der").string() +
                                    ":01;1:" + peers_->file("intermediate.der").string()},
             {"FAKE_P11_SIGN_KEY", peers_->file("signer.key").string()}};
  env.insert(env.end(), knobs.begin(), knobs.end());
  return env;
}

std::string SigningSessionTest::fake_module_thumbprint() {
  return thumbprint_of(peers_->file("signer.der"));
}

Json SigningSessionTest::sign_pdf_call(Json request, int channel) {
  return ipc_call("sign_pdf", {{"request", std::move(request)},
                               {"progress", "__CHANNEL__:" + std::to_string(channel)}});
}

Json SigningSessionTest::sign_request(const fs::path& pdf, std::string_view level,
                                      const std::string& thumbprint) {
  // The field ends at 0.9 of the page on both axes (0.55 + 0.35 and 0.8 + 0.1), so it stays inside
  // the page.
  return {{"pdf_path", pdf.string()},
          {"field",
           {{"page", 0},
            {"rect_fraction", {{"x", 0.55}, {"y", 0.8}, {"w", 0.35}, {"h", 0.1}}},
            {"page_geom", {{"wm", 612}, {"hm", 792}, {"rotate", 0}, {"llx", 0}, {"lly", 0}}},
            {"role_name", "Onaylayan"}}},
          {"appearance",
           {{"text_lines", Json::array()},
            {"layout", "image-left"},
            {"image_ratio", 40},
            {"border", true},
            {"show_emblem", true},
            {"show_legal_note", true}}},
          {"cert_thumbprint", thumbprint},
          {"level", level},
          {"pin", token_pin()}};
}

Json ipc_call(std::string_view cmd, Json args) {
  return Json{{"cmd", cmd}, {"args", std::move(args)}};
}

std::vector<Json> channel_messages(const std::vector<Json>& lines, int channel) {
  std::vector<Json> out;
  for (const Json& line : lines) {
    // The contains check must come first, because reading an absent key of a const object is
    // undefined.
    if (line.contains("channel") && line["channel"] == channel) out.push_back(line["message"]);
  }
  return out;
}

std::vector<std::string> progress_steps(const std::vector<Json>& lines, int channel) {
  std::vector<std::string> steps;
  for (const Json& message : channel_messages(lines, channel)) {
    // Comparing the dumped text also pins the key order and rejects extra keys. A mismatch fails
    // the test, yet the step is still collected.
    EXPECT_EQ(message.dump(), Json({{"type", "step_started"}, {"step", message["step"]}}).dump());
    steps.push_back(message.value("step", ""));
  }
  return steps;
}

std::vector<Json> audit_entries(const fs::path& data_dir) {
  std::vector<Json> entries;
  const auto text = file::read_all(data_dir / "audit.log");
  // A log that cannot be read counts as no entries, so a test expecting entries must check for
  // them.
  if (!text) return entries;
  std::istringstream lines{std::string(as_text(*text))};
  for (std::string line; std::getline(lines, line);) entries.push_back(Json::parse(line));
  return entries;
}

}  // namespace kalvex::testing

/*
 * Saves a one-slot template through the IPC process, builds the bulk_sign calls that use it, and
 * sorts the lines a run prints into one result per call. SetUp has to succeed first, because it
 * stores the template id those calls carry. The other helpers prepare PDFs and certificates for a
 * run and read back what it left on disk.
 */
#include "tests/tools/kalvex-ipc/bulk_session.hpp"

#include <algorithm>
#include <utility>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"

namespace kalvex::testing {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

void BulkIpcTest::SetUp() {
  SigningSessionTest::SetUp();
  // A fatal assertion in the base SetUp only returns from that function, so without this check the
  // template would be saved into a half-built home.
  if (HasFatalFailure()) return;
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
  const auto lines = run({ipc_call("template_save", {{"template", record}})});
  ASSERT_TRUE(!lines.empty() && lines.back().contains("ok") && lines.back()["ok"].is_object())
      << (lines.empty() ? "no reply" : lines.back().dump());
  template_id_ = lines.back()["ok"]["id"];
}

Json BulkIpcTest::bulk_sign(const std::vector<fs::path>& files, const Json& changes,
                            const std::string& thumbprint) const {
  Json paths = Json::array();
  for (const fs::path& file : files) paths.push_back(file.string());
  Json args = {{"file_paths", std::move(paths)},
               {"template_id", template_id_},
               {"role_name", kRole},
               {"cert_thumbprint", thumbprint},
               {"pin", token_pin()}};
  // update replaces whole top-level keys, so {"pin": "000000"} takes the place of the token's PIN.
  // It throws on null, which is what the default `changes` is.
  if (changes.is_object()) args.update(changes);
  return ipc_call("bulk_sign", {{"args", std::move(args)}, {"channel", "__CHANNEL__:1"}});
}

fs::path BulkIpcTest::add_pdf(const std::string& name, const std::string& fixture) const {
  const fs::path path = docs() / name;
  fs::create_directories(path.parent_path());
  EXPECT_TRUE(file::write_all(path, read_file(pdf_fixtures() / fixture)));
  return path;
}

BulkIpcTest::Env BulkIpcTest::fake_signer(const fs::path& pki, std::string_view leaf) {
  const std::string certs =
      "1:" + (pki / leaf).string() + ".der:01;1:" + (pki / "intermediate.der").string();
  return fake_module(
      {{"FAKE_P11_CERTS", certs}, {"FAKE_P11_SIGN_KEY", (pki / "signer.key").string()}});
}

fs::path BulkIpcTest::offline_pki() {
  // Made once per test: copy_file throws when its target exists, so a second call must skip this
  // block.
  if (!offline_) {
    offline_.emplace("offline-pki");
    const auto made = make_pki(
        offline_->path(), {.ocsp_url = "http://127.0.0.1:9/", .crl_url = "http://127.0.0.1:9"});
    EXPECT_TRUE(made) << made.error();
    fs::copy_file(offline_->path() / "root.pem", data_dir() / "trusted-roots" / "offline-root.crt");
  }
  return offline_->path();
}

std::string BulkIpcTest::thumbprint_of(const fs::path& der) {
  return hex::encode(crypto::sha256(read_file(der)));
}

std::vector<BulkIpcTest::CallResult> BulkIpcTest::per_call(const std::vector<Json>& lines) {
  std::vector<CallResult> results;
  std::vector<Json> messages;
  for (const Json& line : lines) {
    // Messages gather until a reply closes them: message, message, ok, message, err gives two
    // results, with two messages and one. Messages after the last reply are dropped.
    if (line.contains("channel")) {
      messages.push_back(line["message"]);
    } else if (line.contains("ok") || line.contains("err")) {
      // exchange leaves an empty vector for the next call, which a plain move does not promise.
      results.push_back({line, std::exchange(messages, {})});
    }
  }
  return results;
}

std::vector<std::string> BulkIpcTest::event_types(const std::vector<Json>& messages) {
  std::vector<std::string> types;
  for (const Json& m : messages) types.push_back(m.value("type", "?"));
  return types;
}

std::vector<Json> BulkIpcTest::signing_audit() const {
  std::vector<Json> entries;
  for (Json entry : audit_entries(data_dir())) {
    if (entry.value("action", "") != "sign_pdf") continue;
    entry.erase("ts");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<fs::path> BulkIpcTest::reports() const {
  std::vector<fs::path> found;
  std::error_code error;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(data_dir() / "reports", error)) {
    found.push_back(entry.path());
  }
  // Directory order is unspecified, so the paths are sorted by name.
  std::sort(found.begin(), found.end());
  return found;
}

std::string BulkIpcTest::read_text(const fs::path& path) {
  const auto bytes = file::read_all(path);
  // An unreadable file gives the same result as an empty one, so a caller that must tell them
  // apart has to check that it exists.
  return bytes ? std::string(as_text(*bytes)) : "";
}

}  // namespace kalvex::testing

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Bulk runs through kalvex-ipc as the page makes them: signed in at the fake
// account service, a SoftHSM2 token picked through the dialog hook behind the
// real sign-worker, and the loopback timestamp authority, OCSP responder and
// CRL server. The token's certificates come from the peers' PKI, which names
// those responders, and it carries the intermediate and the root as a card
// carrying its chain does. Each test has its own home and documents folder.
class BulkIpcTest : public KeyringTest, public AccountServiceTest {
 protected:
  using Json = nlohmann::ordered_json;
  static constexpr std::string_view kEmail = "bulk@example.com";
  static constexpr std::string_view kRole = "Onaylayan";

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  // The dialog hook's answers, one a line.
  void answer_dialogs(const std::vector<std::string>& answers);

  // Every line one kalvex-ipc process printed for these calls; the
  // certificate gate is switched off unless `extra` sets it otherwise.
  std::vector<Json> run_calls(const std::vector<Json>& calls, Env extra = {});
  // The same after signing in and picking module_.
  std::vector<Json> signed_in(const std::vector<Json>& calls, Env extra = {});
  // The environment run_calls gives the process.
  Env environment(Env extra) const;
  std::vector<Json> session_calls() const;

  // A one-slot template for kRole, saved in this test's home: its id.
  std::string saved_template_id();
  // A bulk_sign call on channel 1 for these files, the template and the
  // signer's certificate, with `changes` merged into its arguments.
  Json bulk_sign(const std::vector<std::filesystem::path>& files, const Json& changes = {});
  // A test PDF of tests/fixtures/pdf copied into the documents folder.
  std::filesystem::path add_pdf(const std::string& name,
                                const std::string& fixture = "classic.pdf");

  std::string thumbprint() const;
  std::filesystem::path data_dir() const { return home_ / ".kalvex-qes"; }
  // The audit log's lines with their time stamps left out.
  std::vector<std::string> audit_lines() const;
  // The reports the runs wrote, oldest first.
  std::vector<std::filesystem::path> reports() const;

  // One call's reply ({"ok": ...} or {"err": ...}) and the channel messages
  // printed before it.
  struct CallResult {
    Json reply;
    std::vector<Json> messages;
  };
  // The results of a process's calls, in call order, events left out.
  static std::vector<CallResult> per_call(const std::vector<Json>& lines);

  static Json call(std::string_view cmd, Json args = Json::object());
  static std::vector<Json> channel_messages(const std::vector<Json>& lines);
  static std::vector<std::string> event_types(const std::vector<Json>& messages);
  static std::string read_text(const std::filesystem::path& path);
  // Every entry below the folder, relative, sorted; none when it is missing.
  static std::vector<std::string> tree(const std::filesystem::path& folder);

  static inline std::optional<PkiPeers> peers_;
  static inline std::unique_ptr<SoftHsmToken> token_;
  static inline std::string suite_error_;

  TempDir home_{"ipc-bulk"};
  std::filesystem::path docs_ = home_ / "docs";
  std::string template_id_;
  // The module the dialog answers and the signer's certificate on it: the
  // SoftHSM token's unless a test picks another.
  std::filesystem::path module_;
  std::filesystem::path signer_cert_;
};

}  // namespace kalvex::testing

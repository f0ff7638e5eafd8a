#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

// Signing commands through kalvex-ipc as the page drives them, against real
// peers shared by a suite: the test PKI with its loopback timestamp
// authority, OCSP responder and CRL server (PkiPeers); the fake account
// service, whose timestamp proxy answers with `openssl ts` over a PKI of its
// own; a private session bus with the keyring; and a SoftHSM2 token whose
// certificates the PKI's intermediate issued, the intermediate and the root
// on the token beside them. Each test gets a home of its own whose data
// directory trusts the PKI's root as a user root and has the token's module
// approved, and a user at the fake service. The pre-sign gate is on; the
// real sign-worker (beside kalvex-ipc) signs.
class SigningSessionTest : public KeyringTest, public AccountServiceTest {
 public:
  using Json = nlohmann::ordered_json;
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

  static constexpr std::string_view kEmail = "imza@example.com";
  static constexpr std::string_view kPassword = "Gizli-Parola-42";

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static PkiPeers& peers() { return *peers_; }
  static SoftHsmToken& token() { return *token_; }
  static AccountService& service() { return *fake_; }

  const TempDir& home() const { return home_; }
  std::filesystem::path data_dir() const { return home_ / ".kalvex-qes"; }
  // A folder for the test's documents, inside its home.
  const std::filesystem::path& docs() const { return docs_; }

  // A test PDF of tests/fixtures/pdf copied into the documents folder.
  std::filesystem::path add_pdf(const std::string& name,
                                const std::string& fixture = "classic.pdf") const;
  // "action:error" ("-" for none) of each sign_pdf and login_failed entry of
  // the audit log, in order.
  std::vector<std::string> sign_audit_trail() const;

  // The file dialogs of the next run answer these lines in turn (a path,
  // "cancel", ...); none left is a cancel.
  void answer_dialogs(const std::vector<std::string>& answers) const;

  // One run of kalvex-ipc over `calls` with `env` added: every line it
  // printed (`launcher`: see run_kalvex_ipc). The second form signs in at the
  // fake service first and leaves
  // the sign-in's own lines out, failing the test when it is refused.
  std::vector<Json> run(const std::vector<Json>& calls, const Env& env = {},
                        std::vector<std::string> launcher = {}) const;
  std::vector<Json> run_signed_in(const std::vector<Json>& calls, const Env& env = {}) const;

  // The token's RSA signer: the thumbprint the listing gives it, and the PIN.
  static std::string token_thumbprint();
  static std::string token_pin() { return token_->pin(); }

  // The environment that puts the fake PKCS#11 module in the token's place:
  // one slot with the PKI's RSA signer (CKA_ID 01, a real signature with its
  // key, PIN "1234") and the intermediate; `knobs` adds FAKE_P11_* settings.
  static Env fake_module(const Env& knobs = {});
  static std::string fake_module_thumbprint();

  // A sign_pdf call whose progress goes to `channel`.
  static Json sign_pdf_call(Json request, int channel = 1);
  // A request for `pdf` at `level` with the token's signer, a visible field
  // on its first page and the built-in emblem.
  static Json sign_request(const std::filesystem::path& pdf, std::string_view level,
                           const std::string& thumbprint = token_thumbprint());

  // The environment run() gives kalvex-ipc, `extra` added.
  Env environment(const Env& extra) const;

 private:
  static inline std::optional<PkiPeers> peers_;
  static inline std::unique_ptr<SoftHsmToken> token_;
  static inline std::string start_error_;

  TempDir home_{"ipc-signing"};
  std::filesystem::path docs_ = home_ / "docs";
};

// A call line of kalvex-ipc.
nlohmann::ordered_json ipc_call(std::string_view cmd,
                                nlohmann::ordered_json args = nlohmann::ordered_json::object());

// The messages of one channel among a run's lines, in order.
std::vector<nlohmann::ordered_json> channel_messages(
    const std::vector<nlohmann::ordered_json>& lines, int channel = 1);
// The "step" of each sign_pdf progress message of a channel, each message
// checked for its exact form.
std::vector<std::string> progress_steps(const std::vector<nlohmann::ordered_json>& lines,
                                        int channel = 1);

// The audit log of a data directory, one object per entry.
std::vector<nlohmann::ordered_json> audit_entries(const std::filesystem::path& data_dir);

}  // namespace kalvex::testing

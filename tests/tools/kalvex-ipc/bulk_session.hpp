#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tools/kalvex-ipc/signing_session.hpp"

namespace kalvex::testing {

// Bulk runs on the signing harness: each test's home also holds a saved
// one-slot template for kRole, and a documents folder the runs sign from.
class BulkIpcTest : public SigningSessionTest {
 protected:
  static constexpr std::string_view kRole = "Onaylayan";

  void SetUp() override;

  // A bulk_sign call on channel 1 for these files with the template, the
  // signer's thumbprint and the token's PIN, `changes` merged into its
  // arguments.
  Json bulk_sign(const std::vector<std::filesystem::path>& files, const Json& changes = {},
                 const std::string& thumbprint = token_thumbprint()) const;
  // A test PDF of tests/fixtures/pdf copied to this path below docs().
  std::filesystem::path add_pdf(const std::string& name,
                                const std::string& fixture = "classic.pdf") const;

  // The fake module in the token's place holding `pki`'s leaf `leaf` (its
  // key when it is the signer) and intermediate.
  static Env fake_signer(const std::filesystem::path& pki, std::string_view leaf = "signer");
  // A PKI made for this test whose OCSP and CRL addresses do not answer,
  // its root trusted as a user root. It shares the peers' cached keys, so
  // its root and intermediate are the peers' ones by key and name.
  std::filesystem::path offline_pki();
  static std::string thumbprint_of(const std::filesystem::path& der);

  // One call's reply ({"ok": ...} or {"err": ...}) and the channel messages
  // printed before it.
  struct CallResult {
    Json reply;
    std::vector<Json> messages;
  };
  // The results of a run's calls, in call order, events left out.
  static std::vector<CallResult> per_call(const std::vector<Json>& lines);
  static std::vector<std::string> event_types(const std::vector<Json>& messages);

  // The audit log's sign_pdf entries, each without its time stamp.
  std::vector<Json> signing_audit() const;
  // The reports the runs wrote, oldest first.
  std::vector<std::filesystem::path> reports() const;
  static std::string read_text(const std::filesystem::path& path);

  std::string template_id_;

 private:
  std::optional<TempDir> offline_;
};

}  // namespace kalvex::testing

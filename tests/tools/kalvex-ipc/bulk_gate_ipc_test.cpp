// bulk_sign's certificate gate through kalvex-ipc, judged by the real gate
// against the loopback OCSP responder and CRL server: each verdict with and
// without the user's confirmation, and the audit entry of an override.
#include <gtest/gtest.h>

#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Runs bulk_sign over the same two documents once per row of a table, changing the signer, the
// gate setting, the trusted roots and the user's confirmation. A row ends either in a stop with a
// code and a reason, leaving no output, report or audit entry, or in two signed files, preceded in
// the audit log by an override entry if the user's confirmation was needed.
class BulkGateThroughIpc : public BulkIpcTest {
 protected:
  void SetUp() override {
    BulkIpcTest::SetUp();
    // A failed ASSERT in the base leaves just the base's SetUp, so without this check the lines
    // below would work on a session that is not ready.
    if (HasFatalFailure()) return;
    offline_ = offline_pki();
    files_ = {add_pdf("a.pdf"), add_pdf("b.pdf", "rotated.pdf")};
  }

  fs::path offline_;
  std::vector<fs::path> files_;
};

TEST_F(BulkGateThroughIpc, StopsOrGoesByTheVerdictAndRecordsEachOverride) {
  // The confirmation lifts this code and the next one, as the confirmed rows show; kInvalid stands
  // even when confirmed.
  constexpr std::string_view kDisabled = "CERT_CONFIRM_REQUIRED_DISABLED";
  constexpr std::string_view kUnverifiable = "CERT_CONFIRM_REQUIRED_UNVERIFIABLE";
  constexpr std::string_view kInvalid = "SERTIFIKA_GECERSIZ";
  // A row fills either code and reason or leaves both empty; override_error is set just in rows
  // that sign after a confirmation.
  struct Case {
    std::string name;
    Env env;
    std::string thumbprint;
    bool user_root;
    bool confirm;
    std::string code;            // of the stop; empty: the run signs both files
    std::string reason;          // of the stop
    std::string override_error;  // of the audit entry before the files'; empty: none
  };
  const std::string offline_signer = thumbprint_of(offline_ / "signer.der");
  // Turns the gate off in the tool's environment; the run then asks for confirmation and does not
  // pass silently.
  const Env gate_off = {{"KALVEX_DISABLE_PRESIGN_GATE", "1"}};
  const std::string revoked_text =
      "İmza sertifikanız iptal edilmiş görünüyor. Bu sertifika ile imza atılamaz; ESHS'nizden "
      "geçerli bir sertifika edinin.";
  const std::string untrusted_text =
      "Sertifikanız güvenilir bir kök sertifikaya kadar doğrulanamadı. ESHS ara "
      "sertifikalarınızın yüklü olduğundan emin olun.";
  // The env decides which signer the tool sees, so the thumbprint of a row has to belong to that
  // signer: an empty env goes with the token's own, fake_signer with the certificate of its
  // folder.
  const Case cases[] = {
      {"valid", {}, token_thumbprint(), true, false, "", "", ""},
      {"gate off", gate_off, token_thumbprint(), true, false, std::string(kDisabled),
       "Uygulamada imza öncesi sertifika kontrolü kapalı; sertifikanız hiç denetlenmedi.", ""},
      {"gate off, confirmed", gate_off, token_thumbprint(), true, true, "", "",
       "CERT_GATE_OVERRIDE_GATE_DISABLED"},
      {"revoked, confirmed", fake_signer(peers().pki_dir(), "signer-revoked"),
       thumbprint_of(peers().file("signer-revoked.der")), true, true, std::string(kInvalid),
       revoked_text, ""},
      {"revocation unavailable", fake_signer(offline_), offline_signer, true, false,
       std::string(kUnverifiable),
       "İnternetiniz çalışıyor, ancak sertifikanızın iptal durumu ESHS servisinden şu anda "
       "doğrulanamadı. Servis geçici olarak erişilemez olabilir; kısa süre sonra tekrar deneyin.",
       ""},
      {"revocation unavailable, confirmed", fake_signer(offline_), offline_signer, true, true, "",
       "", "CERT_GATE_OVERRIDE_REVOCATION_UNAVAILABLE"},
      // Last, as it takes the user's roots away (the offline PKI shares the root's key
      // and name, so its root would stand in too).
      {"no trusted root, confirmed",
       {},
       token_thumbprint(),
       false,
       true,
       std::string(kInvalid),
       untrusted_text,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The audit log, outputs and reports of the row before are removed, since the checks below
    // look for their absence or count their entries.
    fs::remove(data_dir() / "audit.log");
    fs::remove_all(docs() / "imzali");
    fs::remove_all(data_dir() / "reports");
    if (!c.user_root) fs::remove_all(data_dir() / "trusted-roots");
    const auto results = per_call(run_signed_in(
        {bulk_sign(files_, {{"confirm_revocation_unavailable", c.confirm}}, c.thumbprint)}, c.env));
    ASSERT_EQ(results.size(), 1u);
    const Json summary = results[0].reply["ok"];
    std::vector<Json> expected_audit;
    // An override is recorded as a success whose error field names what was overridden, so the
    // entry does not mean a failed signature.
    if (!c.override_error.empty()) {
      expected_audit.push_back({{"action", "sign_pdf"},
                                {"cert_thumbprint", c.thumbprint},
                                {"success", true},
                                {"error", c.override_error}});
    }
    if (!c.code.empty()) {
      // The stop is the one message of the run: the gate decides before started is sent, and done
      // is 0.
      EXPECT_EQ(results[0].messages, (std::vector<Json>{{{"type", "batch_aborted"},
                                                         {"code", c.code},
                                                         {"reason_tr", c.reason},
                                                         {"done", 0}}}));
      // A stop by the gate is still an ok reply, with the code in aborted_code and no report path;
      // it is not an err.
      EXPECT_EQ(summary, (Json{{"ok", 0},
                               {"failed", 0},
                               {"skipped", 0},
                               {"aborted_code", c.code},
                               {"report_path", nullptr},
                               {"error_dirs", Json::array()}}));
      EXPECT_FALSE(fs::exists(docs() / "imzali"));
      EXPECT_FALSE(fs::exists(data_dir() / "reports"));
      // Rows that stop have no override_error, so this expects an empty log.
      EXPECT_EQ(signing_audit(), expected_audit);
      continue;
    }
    EXPECT_EQ(summary["ok"], 2) << summary.dump();
    auto audit = signing_audit();
    // Two entries belong to the signed files and the rest to the override: 0 + 2 for the valid
    // row, 1 + 2 for a confirmed one.
    ASSERT_EQ(audit.size(), expected_audit.size() + 2);
    // Cuts off the two entries of the files at the end, so what is left shows that the override
    // was written before them.
    audit.resize(expected_audit.size());
    EXPECT_EQ(audit, expected_audit);
  }
}

}  // namespace
}  // namespace kalvex::testing

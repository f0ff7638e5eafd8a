// The pre-sign gate's answers to sign_pdf through kalvex-ipc, judged by the
// real gate against the loopback OCSP responder and CRL server: a revoked
// certificate, one that reaches no trusted root, and the gate switched off.
#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/signing_session.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The steps reported when the gate ends a request. There is no pin_and_sign, so the PIN step was
// not reached.
const std::vector<std::string> kUpToTheGate = {"document_check", "cert_revocation_check"};

class SignPdfGateThroughIpc : public SigningSessionTest {
 protected:
  // A fatal assertion in the base SetUp returns only from that function, so without the check
  // add_pdf would run on a session that was never fully set up.
  void SetUp() override {
    SigningSessionTest::SetUp();
    if (!HasFatalFailure()) source_ = add_pdf("sozlesme.pdf");
  }

  fs::path source_;
};

TEST_F(SignPdfGateThroughIpc, BlocksARevokedCertificateAndOneWithoutATrustedRoot) {
  // One refusal by the gate: the signing certificate's thumbprint, the environment that presents
  // it, and the exact reply, written as raw JSON so that key order counts too.
  struct Case {
    std::string name;
    bool user_root;
    Env env;
    std::string thumbprint;
    std::string outcome;
  };
  // The request names its certificate by the hex SHA-256 of the DER file, so the thumbprint is
  // computed here from the same file the fake module is told to present.
  const std::string revoked =
      hex::encode(crypto::sha256(read_file(peers().file("signer-revoked.der"))));
  // The order matters: the case without a user root deletes trusted-roots and nothing puts it
  // back, so a later case that needs the root would fail for the wrong reason.
  const Case cases[] = {
      {"revoked on the fake module", true,
       fake_module({{"FAKE_P11_CERTS", "1:" + peers().file("signer-revoked.der").string() +
                                           ":01;1:" + peers().file("intermediate.der").string()}}),
       revoked,
       R"({"status":"cert_invalid","code":"REVOKED","message_tr":"İmza sertifikanız iptal edilmiş görünüyor. Bu sertifika ile imza atılamaz; ESHS'nizden geçerli bir sertifika edinin."})"},
      // The token carries the root, but a certificate on the token is no anchor.
      {"no user root",
       false,
       {},
       token_thumbprint(),
       R"({"status":"cert_invalid","code":"UNTRUSTED","message_tr":"Sertifikanız güvenilir bir kök sertifikaya kadar doğrulanamadı. ESHS ara sertifikalarınızın yüklü olduğundan emin olun."})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one data directory. Removing the log leaves only this run's entries for the
    // exact comparison below.
    fs::remove(data_dir() / "audit.log");
    if (!c.user_root) fs::remove_all(data_dir() / "trusted-roots");
    // A save answer is ready although none should be used, so the missing output at the end is due
    // to the block and not to an unanswered dialog.
    answer_dialogs({(docs() / "imzali.pdf").string()});
    Json request = sign_request(source_, "B-B", c.thumbprint);
    request["confirm_revocation_unavailable"] = true;  // a block is not overridden
    const auto lines = run_signed_in({sign_pdf_call(request)}, c.env);
    ASSERT_FALSE(lines.empty());
    // Progress lines come before the reply, so the last line of the run is the answer to sign_pdf.
    EXPECT_EQ(lines.back().dump(), R"({"ok":)" + c.outcome + "}");
    EXPECT_EQ(progress_steps(lines), kUpToTheGate);
    // The audit entry is derived from the expected reply: code REVOKED gives
    // sign_pdf:CERT_GATE_BLOCK_REVOKED.
    const std::string code = Json::parse(c.outcome)["code"];
    EXPECT_EQ(sign_audit_trail(), std::vector<std::string>{"sign_pdf:CERT_GATE_BLOCK_" + code});
    EXPECT_FALSE(fs::exists(docs() / "imzali.pdf"));
  }
}

// Present with an empty value, the switch still turns the gate off: the
// user is asked, signs with the override, and the next question counts it.
TEST_F(SignPdfGateThroughIpc, AGateSwitchedOffAsksAndThenCountsTheOverride) {
  const fs::path output = docs() / "imzali.pdf";
  // One answer is enough for three calls, since only the confirmed request gets as far as saving.
  answer_dialogs({output.string()});
  Json confirmed = sign_request(source_, "B-B");
  confirmed["confirm_revocation_unavailable"] = true;
  // All three calls go through one run, and the numbers 1 to 3 let progress lines be matched to
  // their request.
  const auto lines =
      run_signed_in({sign_pdf_call(sign_request(source_, "B-B"), 1), sign_pdf_call(confirmed, 2),
                     sign_pdf_call(sign_request(source_, "B-B"), 3)},
                    {{"KALVEX_DISABLE_PRESIGN_GATE", ""}});
  const auto replies = replies_of(lines);
  ASSERT_EQ(replies.size(), 3u) << Json(lines).dump();
  // The text stops just before the count, so "0}" completes the first question and "1}" the third,
  // after one override has been recorded.
  const std::string question =
      R"({"status":"revocation_unavailable_confirm_required","code":"GATE_DISABLED","message_tr":"E-imzanızın geçerliliği (sertifika zinciri ve iptal durumu) şu an doğrulanamıyor.","recent_override_count":)";
  EXPECT_EQ(replies[0]["ok"].dump(), question + "0}");
  EXPECT_EQ(replies[1]["ok"].dump(), R"({"status":"signed","output_path":")" + output.string() +
                                         R"(","achieved_level":"B-B","timestamp_degraded":null})");
  EXPECT_EQ(replies[2]["ok"].dump(), question + "1}");
  EXPECT_EQ(progress_steps(lines, 1), kUpToTheGate);
  // The override does not skip the check: the step is still reported, then marked as skipped, and
  // only then does signing begin.
  EXPECT_EQ(progress_steps(lines, 2),
            (std::vector<std::string>{"document_check", "cert_revocation_check",
                                      "cert_revocation_skipped", "pin_and_sign", "saving"}));
  // Three calls leave four entries, because the confirmed one writes both its override and its
  // success, the latter with "-" in place of a code.
  EXPECT_EQ(sign_audit_trail(),
            (std::vector<std::string>{"sign_pdf:CERT_GATE_CONFIRM_REQUIRED_GATE_DISABLED",
                                      "sign_pdf:CERT_GATE_OVERRIDE_GATE_DISABLED", "sign_pdf:-",
                                      "sign_pdf:CERT_GATE_CONFIRM_REQUIRED_GATE_DISABLED"}));
}

}  // namespace
}  // namespace kalvex::testing

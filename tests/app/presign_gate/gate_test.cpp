// The pre-sign gate against the loopback OCSP responder and CRL server, with
// the test PKI's root added as a user root. The probe is pointed at a
// loopback listener (or a closed port) through the service's base URL.
#include "app/presign_gate/gate.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "core/verify/roots/builtin.hpp"
#include "core/verify/roots/normalize.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/run.hpp"
#include "tests/support/silent_listener.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {
namespace {

using presign::PresignVerdict;
using presign_gate::collect_and_evaluate;

// Added twice to now() to put the time of the check past the leaf's end of validity. The gate
// takes the time as an argument, so the system clock stays untouched.
constexpr std::int64_t kYear = 365 * 86400;

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class PresignGate : public PkiPeersTest {
 protected:
  // The peers are shared through a static member, so their request logs are emptied for each test.
  // HOME leads the gate to a trusted-roots folder holding only the test root. The disabling
  // variable is unset in case the developer's own environment has it.
  void SetUp() override {
    PkiPeersTest::SetUp();
    ASSERT_TRUE(peers_->ocsp().clear_requests());
    ASSERT_TRUE(peers_->crl().clear_requests());
    const auto roots = home_.path() / ".kalvex-qes" / "trusted-roots";
    std::filesystem::create_directories(roots);
    std::filesystem::copy_file(peers_->file("root.pem"), roots / "test-root.pem");
    env_.set("HOME", home_.path().string());
    env_.set("KALVEX_API_BASE_URL", "https://127.0.0.1:" + std::to_string(probe_.port()));
    env_.unset("KALVEX_DISABLE_PRESIGN_GATE");
  }

  // value() throws when the file cannot be read, which fails the test at once.
  static Bytes der(std::string_view name) { return file::read_all(peers_->file(name)).value(); }
  // Only the intermediate: the root has to come from the trusted-roots folder, or the chain ends
  // without an anchor.
  static std::vector<Bytes> pool() { return {der("intermediate.der")}; }
  std::size_t requests_at_peers() const {
    return peers_->ocsp().requests().value().size() + peers_->crl().requests().value().size();
  }
  // Works in the middle of a test because the gate reads the folder at each call, not once per
  // process.
  void without_user_roots() {
    std::filesystem::remove_all(home_.path() / ".kalvex-qes" / "trusted-roots");
  }

  TempDir home_{"gate-home"};
  SilentListener probe_;
  // Declared last and so destroyed first, before the directory and the listener that its variables
  // point to.
  EnvOverrides env_;
};

TEST_F(PresignGate, GoodRevokedAndExpiredLeavesGetTheirVerdicts) {
  const auto good = collect_and_evaluate(der("signer.der"), pool(), now());
  EXPECT_FALSE(good.disabled);
  EXPECT_EQ(good.verdict, PresignVerdict::Valid);
  // Empty, not false: reachability is reported only when the revocation status could not be had.
  EXPECT_EQ(good.internet_reachable, std::nullopt);
  EXPECT_GT(peers_->ocsp().requests().value().size(), 0u);

  const auto revoked = collect_and_evaluate(der("signer-revoked.der"), pool(), now());
  EXPECT_EQ(revoked.verdict, PresignVerdict::Revoked);
  EXPECT_EQ(revoked.internet_reachable, std::nullopt);
  // Revoked outranks Expired: the same leaf two years on is still reported as revoked.
  const auto revoked_expired =
      collect_and_evaluate(der("signer-revoked.der"), pool(), now() + 2 * kYear);
  EXPECT_EQ(revoked_expired.verdict, PresignVerdict::Revoked);

  without_user_roots();
  // Both faults apply here, and Expired outranks Untrusted. At today's time the same leaf is
  // Untrusted.
  const auto expired_untrusted = collect_and_evaluate(der("signer.der"), pool(), now() + 2 * kYear);
  EXPECT_EQ(expired_untrusted.verdict, PresignVerdict::Expired);
  const auto untrusted = collect_and_evaluate(der("signer.der"), pool(), now());
  EXPECT_EQ(untrusted.verdict, PresignVerdict::Untrusted);
}

TEST_F(PresignGate, TheOwnSealPkiIsNoAnchorOfTheGate) {
  const auto table = verify::roots::embedded_roots();
  const Bytes seal = verify::roots::normalize_to_der(table[43].bytes).value();
  // The entry is taken by position, so this label check fails if the order of the table changes
  // and another certificate would be tested instead.
  ASSERT_EQ(table[43].label, "kalvex-org-seal.crt");
  // Being in the embedded table is not enough: the gate does not accept this certificate as an
  // anchor even for itself.
  EXPECT_EQ(collect_and_evaluate(seal, {}, now()).verdict, PresignVerdict::Untrusted);
}

TEST_F(PresignGate, ResponderDownTellsAnOnlineMachineFromAnOfflineOne) {
  // Both sources must be down, since either one could still settle the status.
  peers_->ocsp().stop();
  peers_->crl().stop();
  const auto online = collect_and_evaluate(der("signer.der"), pool(), now());
  EXPECT_EQ(online.verdict, PresignVerdict::RevocationUnavailable);
  EXPECT_EQ(online.internet_reachable, true);

  // Nothing accepts connections on this port, so the probe fails as it would on a machine without
  // a network. The verdict stays the same; only the reachability differs.
  const SilentListener closed(false);
  env_.set("KALVEX_API_BASE_URL", "https://127.0.0.1:" + std::to_string(closed.port()) + "/");
  const auto offline = collect_and_evaluate(der("signer.der"), pool(), now());
  EXPECT_EQ(offline.verdict, PresignVerdict::RevocationUnavailable);
  EXPECT_EQ(offline.internet_reachable, false);
}

TEST_F(PresignGate, AnUnknownOcspStatusWithoutACrlIsUnavailable) {
  // A leaf of the intermediate that its database does not list.
  const auto dir = peers_->scratch("unknown");
  const auto key = (dir / "unknown.key").string();
  const auto csr = (dir / "unknown.csr").string();
  const auto cert = dir / "unknown.der";
  ASSERT_TRUE(
      run(openssl(), {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                      "-nodes", "-keyout", key, "-subj", "/C=TR/CN=Unknown Signer", "-out", csr}));
  // Signing with x509 and a serial set by hand leaves the intermediate's database alone. The chain
  // is good, but the responder has no entry for 0x7777 and answers unknown.
  ASSERT_TRUE(run(openssl(), {"x509",        "-req",
                              "-in",         csr,
                              "-CA",         peers_->file("intermediate.pem").string(),
                              "-CAkey",      peers_->file("intermediate.key").string(),
                              "-set_serial", "0x7777",
                              "-days",       "30",
                              "-extfile",    peers_->file("ext.cnf").string(),
                              "-extensions", "signer",
                              "-outform",    "DER",
                              "-out",        cert.string()}));
  const auto verdict = collect_and_evaluate(file::read_all(cert).value(), pool(), now());
  // An unknown status counts neither as good nor as revoked. The probe's listener is up, so the
  // machine is taken as online.
  EXPECT_EQ(verdict.verdict, PresignVerdict::RevocationUnavailable);
  EXPECT_EQ(verdict.internet_reachable, true);
  EXPECT_TRUE(peers_->crl().requests().value().empty());
}

TEST_F(PresignGate, AMalformedLeafOrADisabledGateSendsNothing) {
  const auto malformed = collect_and_evaluate(to_bytes("not a certificate"), pool(), now());
  EXPECT_EQ(malformed.verdict, PresignVerdict::Malformed);
  EXPECT_FALSE(malformed.disabled);

  // Must exist before the disabled call, so that the warning is captured. The runs of spaces in
  // the expected text are part of the message.
  CapturedLog log;
  env_.set("KALVEX_DISABLE_PRESIGN_GATE", "");
  const auto disabled = collect_and_evaluate(der("signer.der"), pool(), now());
  EXPECT_TRUE(disabled.disabled);
  EXPECT_EQ(disabled.internet_reachable, std::nullopt);
  EXPECT_EQ(log.messages(log::Level::Warn),
            std::vector<std::string>{
                "PRE-SIGN CERTIFICATE GATE DISABLED via KALVEX_DISABLE_PRESIGN_GATE — "
                "             chain/revocation NOT verified; the user will be asked to confirm "
                "before              any signature is produced."});
  // Covers both calls: the unreadable leaf and the disabled gate each return before any OCSP or
  // CRL request.
  EXPECT_EQ(requests_at_peers(), 0u);
}

}  // namespace
}  // namespace kalvex::testing

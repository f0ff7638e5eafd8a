/*
 * Runs the worker thread end to end on a SoftHSM token, with real child processes for listing and
 * signing. The fixture wraps these two operations in counters, so the tests can check the result
 * as well as how many runs it took. Flags are read by the real operation, and the last test turns
 * them into a PIN gate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/pin_gate/pin_gate.hpp"
#include "core/worker/sign_worker_run.hpp"
#include "core/worker/worker_handle.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/rsa_verify.hpp"

namespace kalvex::worker {
namespace {

using pkcs11::PkcsErrorKind;

// The worker with its real operations on the fixture's token: listing
// children of the program for the SoftHSM module and sign-worker runs, both
// counted.
class WorkerOnSoftHsm : public testing::SoftHsmSuite {
 protected:

  void SetUp() override {
    SoftHsmSuite::SetUp();
    if (HasFatalFailure()) return;
    env_.set("KALVEX_SIGN_WORKER", KALVEX_BIN_DIR "/sign-worker");
    TokenOps ops = TokenOps::real();
    ListingOptions listing;
    // Only the fixture's module is listed, so other middleware on the machine cannot add
    // certificates.
    listing.modules = {{token_->module(), pkcs11::ModuleVendor::Unknown}};
    listing.executable = KALVEX_BIN_DIR "/kalvex-vivu-vevar";
    ops.list = [this, listing] {
      ++listings_;
      return list_certs_via_subprocesses(listing);
    };
    ops.sign = [this](const std::filesystem::path& module, ByteView hash, ByteView ckaid,
                      const SecretBuffer& pin) {
      ++sign_runs_;
      return spawn_sign_worker(module, hash, ckaid, pin);
    };
    handle_.emplace(Pkcs11WorkerHandle::spawn(ops).value());
  }

  pkcs11::CertInfo rsa_signer() {
    const auto certs = handle_->list_certs();
    EXPECT_TRUE(certs) << pkcs11::display(certs.error());
    // The token holds more than one key, so the signer is picked by its CKA_ID 0x01 and not by its
    // position in the listing.
    const auto found = std::ranges::find(*certs, Bytes{0x01}, &pkcs11::CertInfo::ckaid);
    EXPECT_NE(found, certs->end());
    return *found;
  }

  SecretBuffer pin() const { return SecretBuffer(as_bytes(token_->pin())); }

  testing::EnvOverrides env_;
  // Atomic because the worker thread raises the counters while the test's thread reads and resets
  // them.
  std::atomic<int> listings_ = 0;
  std::atomic<int> sign_runs_ = 0;
  // Declared last and so destroyed first, while the counters used by its operations still exist.
  std::optional<Pkcs11WorkerHandle> handle_;
};

TEST_F(WorkerOnSoftHsm, ASignatureForAListedCertificateStartsExactlyOneChild) {
  const auto signer = rsa_signer();
  ASSERT_EQ(listings_, 1);
  const Hash hash = crypto::sha256(as_bytes("revision to sign"));
  auto signature = handle_->sign(signer, hash, pin());
  ASSERT_TRUE(signature) << pkcs11::display(signature.error());
  EXPECT_TRUE(testing::rsa_sha256_verifies(signer.der, hash, *signature));
  EXPECT_EQ(listings_, 1);
  EXPECT_EQ(sign_runs_, 1);
}

TEST_F(WorkerOnSoftHsm, AnUnknownCertificateIsListedForOnceThenRefused) {
  const auto signer = rsa_signer();
  // Finding the signer already listed once. After the reset, the 1 expected below is the refresh
  // for the unknown thumbprint alone.
  listings_ = 0;

  auto unknown = signer;
  // Only the thumbprint changes. The CKA_ID still names a real key, so a lookup by key id would
  // sign here.
  unknown.thumbprint = std::string(64, '0');
  auto refused = handle_->sign(unknown, Hash{}, pin());
  ASSERT_FALSE(refused);
  EXPECT_EQ(pkcs11::display(refused.error()), "no token present in any slot");
  EXPECT_EQ(listings_, 1);
  EXPECT_EQ(sign_runs_, 0);
}

TEST_F(WorkerOnSoftHsm, TheGateWarnsAfterAWrongPin) {
  const auto signer = rsa_signer();
  // Reads the flags anew at each call. The signer was listed before, which gives its thumbprint
  // the route this needs.
  const auto gate = [&] {
    auto reading = handle_->pin_flags(signer.thumbprint);
    EXPECT_TRUE(reading) << pkcs11::display(reading.error());
    return reading ? pin_gate::from_token_flags(reading->flags) : pin_gate::PinGate::Ok;
  };
  EXPECT_EQ(gate(), pin_gate::PinGate::Ok);
  EXPECT_EQ(handle_->sign(signer, Hash{}, SecretBuffer(as_bytes("0000"))).error().kind,
            PkcsErrorKind::LoginFailed);
  // One refusal is enough for the warning. The login took place in a child process, so the count
  // has to be kept by the token itself.
  EXPECT_EQ(gate(), pin_gate::PinGate::WarnLow);
  // A right PIN clears the count.
  ASSERT_TRUE(handle_->sign(signer, Hash{}, pin()));
  EXPECT_EQ(gate(), pin_gate::PinGate::Ok);
}

}  // namespace
}  // namespace kalvex::worker

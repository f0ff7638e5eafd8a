/*
 * Tests two ways to sign a batch of hashes after one PIN entry. CachedPinRelogin holds the PIN and
 * hands it over with each signature, while PersistentSession logs in once at begin and signs
 * through the open session. Both reach the token through a Pkcs11WorkerHandle whose operations are
 * swapped for counting or recording ones. The order is begin, any number of sign calls, then end;
 * a sign call outside that span returns an error.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/batch_signer/cached_pin_relogin.hpp"
#include "core/batch_signer/persistent_session.hpp"
#include "core/worker/sign_worker_run.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/rsa_verify.hpp"

namespace kalvex::batch_signer {
namespace {

using pkcs11::PkcsErrorKind;

worker::Hash hash_of(std::string_view text) { return crypto::sha256(as_bytes(text)); }

// The thumbprint is the SHA-256 of the certificate in hex. The worker's listing uses it as the key
// of its route, so the signer and the listing must be built from the same bytes.
pkcs11::CertInfo listed_cert(ByteView der, Bytes ckaid) {
  pkcs11::CertInfo c;
  c.thumbprint = hex::encode(crypto::sha256(der));
  c.der = Bytes(der.begin(), der.end());
  c.ckaid = std::move(ckaid);
  return c;
}

// A worker whose listing routes one certificate to `module` and whose sign
// operation is the real sign-worker run, counted.
struct CountingWorker {
  CountingWorker(pkcs11::CertInfo cert, std::filesystem::path module) {
    // Certificate and module are captured by value, so the listing does not depend on the
    // constructor's arguments staying alive.
    ops.list = [cert, module] {
      worker::CertListing listing;
      listing.answered = true;
      listing.certificates.push_back(cert);
      listing.routes.emplace(cert.thumbprint,
                             worker::CertRoute{module, 0, pkcs11::ModuleVendor::Unknown});
      return listing;
    };
    // This lambda keeps a pointer to the struct, and copies of ops keep the same pointer. The
    // struct must therefore outlive the handle made from it and must not be moved.
    ops.sign = [this](const std::filesystem::path& m, ByteView hash, ByteView ckaid,
                      const SecretBuffer& pin) {
      ++sign_runs;
      return worker::spawn_sign_worker(m, hash, ckaid, pin);
    };
  }
  worker::TokenOps ops;
  // Atomic, so the count holds whichever thread runs the operation.
  std::atomic<int> sign_runs = 0;
};

TEST(CachedPinRelogin, SignsEachHashWithItsOwnSignWorkerRunOnSoftHsm) {
  auto token = testing::SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();
  testing::EnvOverrides env{{"KALVEX_SIGN_WORKER", KALVEX_BIN_DIR "/sign-worker"}};
  const Bytes der = *file::read_all((*token)->signer_cert());
  CountingWorker counting(listed_cert(der, {0x01}), (*token)->module());
  auto handle = worker::Pkcs11WorkerHandle::spawn(counting.ops).value();

  CachedPinRelogin signer(handle, listed_cert(der, {0x01}));
  ASSERT_TRUE(signer.begin(SecretBuffer(as_bytes((*token)->pin()))));
  for (const char* document : {"first.pdf", "second.pdf", "third.pdf"}) {
    const auto hash = hash_of(document);
    auto signature = signer.sign(hash);
    ASSERT_TRUE(signature) << pkcs11::display(signature.error());
    EXPECT_TRUE(testing::rsa_sha256_verifies(der, hash, *signature)) << document;
  }
  // Three documents mean three runs, each with its own login.
  EXPECT_EQ(counting.sign_runs, 3);
  EXPECT_TRUE(signer.holds_pin());

  signer.end();
  EXPECT_FALSE(signer.holds_pin());
  // Once end has dropped the PIN, sign fails before it reaches the worker, so the run count stays
  // at 3.
  EXPECT_EQ(signer.sign(hash_of("fourth.pdf")).error().kind, PkcsErrorKind::PinRequired);
  EXPECT_EQ(counting.sign_runs, 3);
}

// Records the PINs the worker receives without starting any child.
struct PinRecorder {
  PinRecorder() {
    ops.list = [] {
      worker::CertListing listing;
      listing.answered = true;
      // The key matches the thumbprint the test gives its certificate. The module path is just a
      // label, because the replaced sign operation does not load it.
      listing.routes.emplace("cert", worker::CertRoute{"/usr/lib/m.so", 1, {}});
      return listing;
    };
    ops.sign = [this](const std::filesystem::path&, ByteView, ByteView,
                      const SecretBuffer& pin) -> pkcs11::Result<Bytes> {
      pins.emplace_back(pin.view());
      // The failure applies to one call: the flag resets itself, so the next signature succeeds.
      // The PIN is recorded before this point, so failed attempts are listed too.
      if (fail_next) {
        fail_next = false;
        return std::unexpected(pkcs11::PkcsError::of(PkcsErrorKind::LoginFailed));
      }
      return Bytes{0x01};
    };
  }
  worker::TokenOps ops;
  std::vector<std::string> pins;
  bool fail_next = false;
};

TEST(CachedPinRelogin, SendsNothingWithoutAPinAndKeepsThePinAcrossFailures) {
  PinRecorder recorder;
  pkcs11::CertInfo cert;
  cert.thumbprint = "cert";
  CachedPinRelogin signer(worker::Pkcs11WorkerHandle::spawn(recorder.ops).value(), cert);

  EXPECT_EQ(signer.sign(hash_of("a")).error().kind, PkcsErrorKind::PinRequired);
  EXPECT_TRUE(recorder.pins.empty());

  ASSERT_TRUE(signer.begin(SecretBuffer(as_bytes("1111"))));
  ASSERT_TRUE(signer.begin(SecretBuffer(as_bytes("2222"))));  // replaces the first
  recorder.fail_next = true;
  EXPECT_EQ(signer.sign(hash_of("a")).error().kind, PkcsErrorKind::LoginFailed);
  EXPECT_TRUE(signer.sign(hash_of("b")));
  EXPECT_TRUE(signer.sign(hash_of("c")));
  // Three sign calls, the failed one included, give three entries. The first PIN does not appear,
  // which shows that begin sends nothing by itself and that a refused login does not clear the
  // PIN.
  EXPECT_EQ(recorder.pins, (std::vector<std::string>{"2222", "2222", "2222"}));
}

TEST(PersistentSession, SignsEveryHashWithOneLoginOnSoftHsmAndRefusesAWrongPinAtBegin) {
  auto token = testing::SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();
  testing::EnvOverrides env{{"KALVEX_SIGN_WORKER", KALVEX_BIN_DIR "/sign-worker"}};
  const Bytes der = *file::read_all((*token)->signer_cert());
  CountingWorker counting(listed_cert(der, {0x01}), (*token)->module());
  // The real session operation has to be set before spawn receives ops. The counting sign
  // operation stays in place to show that it is not used.
  counting.ops.begin_session = worker::TokenOps::real().begin_session;
  auto handle = worker::Pkcs11WorkerHandle::spawn(counting.ops).value();

  PersistentSession wrong(handle, listed_cert(der, {0x01}));
  // Login happens inside begin, so a wrong PIN is reported here and not at the first document. No
  // session is left behind, and sign then answers WorkerUnavailable, where CachedPinRelogin would
  // say PinRequired.
  EXPECT_EQ(wrong.begin(SecretBuffer(as_bytes("0000"))).error().kind, PkcsErrorKind::LoginFailed);
  EXPECT_EQ(wrong.sign(hash_of("a")).error().kind, PkcsErrorKind::WorkerUnavailable);

  // A new signer on the same handle works after the refused one, so a failed begin does not use up
  // the worker.
  PersistentSession signer(handle, listed_cert(der, {0x01}));
  const auto begun = signer.begin(SecretBuffer(as_bytes((*token)->pin())));
  ASSERT_TRUE(begun) << pkcs11::display(begun.error());
  for (const char* document : {"first.pdf", "second.pdf", "third.pdf"}) {
    const auto hash = hash_of(document);
    auto signature = signer.sign(hash);
    ASSERT_TRUE(signature) << pkcs11::display(signature.error());
    EXPECT_TRUE(testing::rsa_sha256_verifies(der, hash, *signature)) << document;
  }
  EXPECT_EQ(counting.sign_runs, 0);  // no sign-worker run per document
  signer.end();
  EXPECT_EQ(signer.sign(hash_of("fourth.pdf")).error().kind, PkcsErrorKind::WorkerUnavailable);
}

}  // namespace
}  // namespace kalvex::batch_signer

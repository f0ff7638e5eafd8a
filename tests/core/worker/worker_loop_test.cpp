/*
 * Drives the worker thread through its handle, with token operations that record their calls and
 * start no children. The worker keeps a route table from the latest listing. Signing, checking a
 * PIN and beginning a session look a thumbprint up there and list once more if it is unknown,
 * while reading PIN flags and the vendor use only what the table already holds. The last two tests
 * cover the life of the thread: concurrent first callers share one, and destruction waits for its
 * end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/worker/worker_handle.hpp"

namespace kalvex::worker {
namespace {

using pkcs11::PkcsErrorKind;

// Both certificates of the fixture take the default CKA_ID, so the key id cannot tell them apart
// and a test passes only if the thumbprint picks the route.
pkcs11::CertInfo cert(std::string thumbprint, std::uint64_t slot, Bytes ckaid = {0x01}) {
  pkcs11::CertInfo c;
  c.thumbprint = std::move(thumbprint);
  c.subject = "CN=Signer";
  c.issuer = "CN=CA";
  c.ckaid = std::move(ckaid);
  c.slot_id = slot;
  return c;
}

// Token operations that record what the worker thread starts instead of
// starting children; the listing answers with whatever `listed` holds.
struct RecordingOps {
  struct Sign {
    std::filesystem::path module;
    Bytes hash;
    Bytes ckaid;
    std::string pin;
  };
  // The operations run on the worker thread and hold this lock. The tests set and read the fields
  // without it, between calls, which relies on a call returning only after its operation has
  // finished.
  std::mutex mutex;
  std::vector<std::pair<pkcs11::CertInfo, CertRoute>> listed;
  // Tells two empty listings apart: with true the caller gets NoTokenPresent, with false
  // NoMiddleware.
  bool answered = true;
  int listings = 0;
  std::vector<Sign> signs;
  std::vector<CertRoute> flag_reads;
  std::uint64_t flags = 0;

  // The lambdas keep a pointer to this object, so it must stay in place and outlive the worker
  // that is given them.
  TokenOps ops() {
    return {
        .list =
            [this] {
              std::lock_guard lock(mutex);
              ++listings;
              CertListing listing;
              listing.answered = answered;
              for (const auto& [c, route] : listed) {
                listing.certificates.push_back(c);
                listing.routes.emplace(c.thumbprint, route);
              }
              return listing;
            },
        .sign = [this](const std::filesystem::path& module, ByteView hash, ByteView ckaid,
                       const SecretBuffer& pin) -> pkcs11::Result<Bytes> {
          std::lock_guard lock(mutex);
          signs.push_back({module, Bytes(hash.begin(), hash.end()),
                           Bytes(ckaid.begin(), ckaid.end()), std::string(pin.view())});
          return to_bytes("signature");
        },
        .verify_pin = [this](const std::filesystem::path& module,
                             const SecretBuffer& pin) -> pkcs11::Result<void> {
          std::lock_guard lock(mutex);
          // PIN checks and session starts go into the same list as signatures, marked by a prefix
          // on the PIN. The size of that one list therefore tells whether any of the three
          // operations was started.
          signs.push_back({module, {}, {}, "verify:" + std::string(pin.view())});
          return {};
        },
        .read_pin_flags = [this](const CertRoute& route) -> pkcs11::Result<std::uint64_t> {
          std::lock_guard lock(mutex);
          flag_reads.push_back(route);
          return flags;
        },
        // No child here to hold a session, so every begin is refused as a
        // wrong PIN would be, after it is recorded.
        .begin_session = [this](const std::filesystem::path& module, ByteView ckaid,
                                const SecretBuffer& pin) -> pkcs11::Result<HeldSession> {
          std::lock_guard lock(mutex);
          signs.push_back({module,
                           {},
                           Bytes(ckaid.begin(), ckaid.end()),
                           "session:" + std::string(pin.view())});
          return std::unexpected(pkcs11::PkcsError::of(PkcsErrorKind::LoginFailed));
        },
    };
  }
};

class WorkerLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two routes differ in module, slot and vendor, so a mix-up shows in whichever of them a
    // test looks at.
    recorder_.listed = {{cert("aa", 1), {"/usr/lib/one.so", 1, pkcs11::ModuleVendor::Akis}},
                        {cert("bb", 7), {"/usr/lib/two.so", 7, pkcs11::ModuleVendor::Unknown}}};
    handle_.emplace(Pkcs11WorkerHandle::spawn(recorder_.ops()).value());
  }
  // Declared before the handle and so destroyed after it, because the worker's operations point
  // into the recorder.
  RecordingOps recorder_;
  std::optional<Pkcs11WorkerHandle> handle_;
};

TEST_F(WorkerLoopTest, SignForAListedCertificateStartsOnlyTheSignWorker) {
  ASSERT_EQ(handle_->list_certs().value().size(), 2u);
  Hash hash{};
  hash.fill(0x5a);
  EXPECT_EQ(handle_->sign(cert("bb", 7), hash, SecretBuffer(as_bytes("1234"))).value(),
            to_bytes("signature"));
  ASSERT_EQ(recorder_.signs.size(), 1u);
  EXPECT_EQ(recorder_.listings, 1);  // the ListCerts above, no refresh
  // Taking the first route in the table would not do: the module has to be that of the "bb"
  // certificate.
  EXPECT_EQ(recorder_.signs[0].module, "/usr/lib/two.so");
  EXPECT_EQ(recorder_.signs[0].hash, Bytes(hash.begin(), hash.end()));
  EXPECT_EQ(recorder_.signs[0].ckaid, Bytes{0x01});
  EXPECT_EQ(recorder_.signs[0].pin, "1234");
}

TEST_F(WorkerLoopTest, AnUnknownThumbprintRefreshesOnceThenSignsOrAnswersNoToken) {
  // No listing came before this call, so the table is empty and the worker has to list once before
  // it can sign.
  EXPECT_TRUE(handle_->sign(cert("aa", 1), Hash{}, SecretBuffer(as_bytes("1"))).has_value());
  EXPECT_EQ(recorder_.listings, 1);
  EXPECT_EQ(recorder_.signs.size(), 1u);

  // Slot 1 is a listed slot, but the thumbprint is not a listed one, and that alone decides. The
  // second listing does not bring it either, so the count goes from 1 to 2 and no PIN is sent to a
  // token.
  const auto unknown = handle_->sign(cert("cc", 1), Hash{}, SecretBuffer(as_bytes("1")));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(pkcs11::display(unknown.error()), "no token present in any slot");
  EXPECT_EQ(recorder_.listings, 2);
  EXPECT_EQ(recorder_.signs.size(), 1u);  // no sign-worker for it
}

TEST_F(WorkerLoopTest, PinFlagsReadTheRouteOfTheGivenThumbprint) {
  recorder_.flags = 0x10000;
  // A listing would have found "aa". The error shows that reading flags does not start one by
  // itself.
  EXPECT_EQ(handle_->pin_flags("aa").error().kind,
            PkcsErrorKind::NoTokenPresent);  // not listed yet
  EXPECT_TRUE(recorder_.flag_reads.empty());
  ASSERT_TRUE(handle_->list_certs().has_value());

  for (int round = 0; round < 3; ++round) {  // whatever the table's order, the thumbprint decides
    const auto b = handle_->pin_flags("bb").value();
    EXPECT_EQ(b.flags, 0x10000u);
    EXPECT_EQ(b.vendor, pkcs11::ModuleVendor::Unknown);
    EXPECT_EQ(recorder_.flag_reads.back().module, "/usr/lib/two.so");
    EXPECT_EQ(recorder_.flag_reads.back().slot_id, 7u);
    EXPECT_EQ(handle_->pin_flags("aa").value().vendor, pkcs11::ModuleVendor::Akis);
    EXPECT_EQ(recorder_.flag_reads.back().module, "/usr/lib/one.so");
  }
  EXPECT_EQ(handle_->pin_flags("zz").error().kind, PkcsErrorKind::NoTokenPresent);
  EXPECT_TRUE(handle_->pin_flags().has_value());  // without a thumbprint: some route
}

TEST_F(WorkerLoopTest, AnEmptyListingEmptiesTheRouteTable) {
  ASSERT_TRUE(handle_->list_certs().has_value());
  ASSERT_TRUE(handle_->pin_flags().has_value());
  recorder_.listed.clear();
  // The new listing has to replace the table, not add to it; otherwise the flags would be read
  // from a token that is gone.
  EXPECT_EQ(handle_->list_certs().error().kind, PkcsErrorKind::NoTokenPresent);
  EXPECT_EQ(handle_->pin_flags().error().kind, PkcsErrorKind::NoTokenPresent);
  recorder_.answered = false;
  EXPECT_EQ(handle_->list_certs().error().kind, PkcsErrorKind::NoMiddleware);
}

TEST_F(WorkerLoopTest, VerifyPinAndVendorUseTheRouteTable) {
  EXPECT_EQ(handle_->vendor().error().kind, PkcsErrorKind::NoTokenPresent);
  ASSERT_TRUE(handle_->verify_pin(cert("bb", 7), SecretBuffer(as_bytes("55"))));
  EXPECT_EQ(recorder_.listings, 1);  // the refresh for a thumbprint not yet known
  ASSERT_EQ(recorder_.signs.size(), 1u);
  EXPECT_EQ(recorder_.signs[0].module, "/usr/lib/two.so");
  EXPECT_EQ(recorder_.signs[0].pin, "verify:55");
  const auto vendor = handle_->vendor();
  ASSERT_TRUE(vendor);
  // Without a thumbprint the answer may come from either route, since the order of the table is
  // not fixed.
  EXPECT_TRUE(*vendor == pkcs11::ModuleVendor::Akis || *vendor == pkcs11::ModuleVendor::Unknown);
  EXPECT_EQ(handle_->verify_pin(cert("zz", 7), SecretBuffer(as_bytes("55"))).error().kind,
            PkcsErrorKind::NoTokenPresent);
  // The refused check left no new entry, so the PIN was not tried on another certificate's module.
  EXPECT_EQ(recorder_.signs.size(), 1u);
}

TEST_F(WorkerLoopTest, BeginSessionUsesTheCertificatesRouteAndNoSessionMeansUnavailable) {
  EXPECT_EQ(handle_->begin_session(cert("zz", 1), SecretBuffer(as_bytes("1"))).error().kind,
            PkcsErrorKind::NoTokenPresent);
  EXPECT_EQ(recorder_.listings, 1);  // one refresh, then no child
  EXPECT_TRUE(recorder_.signs.empty());

  EXPECT_EQ(handle_->begin_session(cert("bb", 7), SecretBuffer(as_bytes("1234"))).error().kind,
            PkcsErrorKind::LoginFailed);
  ASSERT_EQ(recorder_.signs.size(), 1u);
  EXPECT_EQ(recorder_.signs[0].module, "/usr/lib/two.so");
  EXPECT_EQ(recorder_.signs[0].ckaid, Bytes{0x01});
  EXPECT_EQ(recorder_.signs[0].pin, "session:1234");
  // The refused login left no session behind, so there is nothing to sign with. Ending the session
  // that never began must not stop the worker, which the listing below confirms.
  EXPECT_EQ(handle_->sign_with_session(Hash{}).error().kind, PkcsErrorKind::WorkerUnavailable);
  handle_->end_session();
  EXPECT_EQ(handle_->list_certs().value().size(), 2u);  // still serving
}

TEST(TokenWorker, ConcurrentFirstCallsStartOneThread) {
  std::mutex mutex;
  std::set<std::thread::id> listing_threads;
  TokenOps ops;
  // The set gathers the id of each thread that lists. The lock is needed for the very case the
  // test is to catch, where several threads would insert at once.
  ops.list = [&] {
    std::lock_guard lock(mutex);
    listing_threads.insert(std::this_thread::get_id());
    return CertListing{};
  };
  TokenWorker worker(ops);
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    // Eight threads ask for the handle at once, so they compete to be the one that starts the
    // worker. The listing is empty and its error is ignored; only the thread it ran on matters.
    callers.emplace_back([&] { (void)worker.handle().value().list_certs(); });
  }
  for (auto& t : callers) t.join();
  (void)worker.handle().value().list_certs();
  EXPECT_EQ(listing_threads.size(), 1u);
}

// A listing whose copy on any thread but `owner` takes a while to release:
// the worker thread's copy goes as the thread ends, so a TokenWorker that did
// not wait for that end would be gone first.
struct SlowToRelease {
  std::thread::id owner;
  // Shared by all copies of the listing, so the flag set by the worker's copy is the one the test
  // reads.
  std::shared_ptr<std::atomic<bool>> released;

  CertListing operator()() const { return {}; }
  ~SlowToRelease() {
    // Copies released on the test's own thread are ordinary temporaries and must neither wait nor
    // set the flag.
    if (std::this_thread::get_id() == owner) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set after the pause, so a destructor that returned early would leave the flag false when the
    // test reads it.
    released->store(true);
  }
};

TEST(TokenWorker, DestructionReturnsOnlyAfterTheThreadHasEnded) {
  auto released = std::make_shared<std::atomic<bool>>(false);
  TokenOps ops;
  ops.list = SlowToRelease{std::this_thread::get_id(), released};
  {
    // The inner block destroys the worker before the flag is read. The call to it makes sure that
    // the thread has been started at all.
    TokenWorker worker(ops);
    (void)worker.handle().value().list_certs();
  }
  EXPECT_TRUE(released->load());
}

}  // namespace
}  // namespace kalvex::worker

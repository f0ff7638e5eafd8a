/*
 * Runs list_certificates against a fake PKCS#11 module whose slots, objects and failures are set
 * through FAKE_P11_ variables. The suite creates its certificates once; a test then sets the
 * variables, calls list() to load a module and collect the records, and looks in the captured log
 * for what was skipped. The time format is checked apart from the module.
 */
#include "core/pkcs11/certs.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pkcs11::certs {
namespace {

using log::Level;

class ListCertificatesTest : public ::testing::Test {
 protected:
  // The tests only read these files, so one set serves the whole suite. The directory is held by a
  // raw pointer and has to stay until TearDownTestSuite, since list() also hands it to
  // fresh_fake_module.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    alice_ = testing::self_signed_der(dir_->path(), "alice", "/C=TR/O=Kalvex Test/CN=Alice");
    bob_ = testing::self_signed_der(dir_->path(), "bob", "/CN=Bob");
    ASSERT_TRUE(file::write_all(dir_->path() / "junk.der", as_bytes("junk")));
  }
  static void TearDownTestSuite() { delete dir_; }

  // Loading and listing both happen in here, so variables must be set before the call. A load
  // failure is passed on as the error of the listing.
  Result<std::vector<CertInfo>> list() {
    auto loaded = loader::try_load(testing::fresh_fake_module(dir_->path()), ModuleVendor::Unknown);
    if (!loaded) return std::unexpected(loaded.error());
    return list_certificates(*loaded);
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline std::filesystem::path alice_, bob_;
  testing::EnvOverrides env_;
  testing::CapturedLog log_{Level::Debug};
};

TEST_F(ListCertificatesTest, ListsEveryReadableSlotAndSkipsBrokenObjects) {
  // Entries are slot:file with an optional hex ckaid, separated by semicolons, and a dash in place
  // of the file gives an object without a value. Of the five, the one on slot 1 is lost with its
  // session, and the junk and the dash are skipped, which leaves Alice and Bob on slot 2.
  env_.set("FAKE_P11_CERTS", "1:" + alice_.string() + ":0a0b;2:" + alice_.string() +
                                 ";2:" + (dir_->path() / "junk.der").string() +
                                 ";2:-;2:" + bob_.string() + ":ff");
  env_.set("FAKE_P11_BAD_SESSION_SLOTS", "1");
  const auto certs = list();
  ASSERT_TRUE(certs) << display(certs.error());
  ASSERT_EQ(certs->size(), 2u);
  const Bytes alice = *file::read_all(alice_);
  const CertInfo& first = (*certs)[0];
  EXPECT_EQ(first.thumbprint, hex::encode(crypto::sha256(alice)));
  // The name was given as C, O, CN and comes out in reverse, with the last component first.
  EXPECT_EQ(first.subject, "CN=Alice,O=Kalvex Test,C=TR");
  EXPECT_EQ(first.issuer, first.subject);
  EXPECT_EQ(first.der, alice);
  EXPECT_TRUE(first.ckaid.empty());
  EXPECT_EQ(first.slot_id, 2u);
  EXPECT_EQ((*certs)[1].subject, "CN=Bob");
  EXPECT_EQ((*certs)[1].ckaid, Bytes{0xff});

  EXPECT_EQ(log_.messages(Level::Warn, "could not open session on slot 1: ").size(), 1u);
  EXPECT_EQ(log_.messages(Level::Warn, "skipping unparseable certificate on slot 2: ").size(), 1u);
  EXPECT_EQ(log_.messages(Level::Warn, "on slot 2 had no Value attribute").size(), 1u);
  EXPECT_EQ(log_.messages(Level::Debug, "found cert: subject=CN=Bob thumbprint=").size(), 1u);
}

TEST_F(ListCertificatesTest, ATokenWithoutCertificatesIsAnEmptySuccess) {
  // A token that holds nothing is a success with no records, unlike a missing token, which is an
  // error.
  env_.set("FAKE_P11_EMPTY_SLOTS", "3");
  const auto certs = list();
  ASSERT_TRUE(certs);
  EXPECT_TRUE(certs->empty());
}

TEST_F(ListCertificatesTest, OnlyTheSlotListIsFatal) {
  env_.set("FAKE_P11_NO_TOKEN", "1");
  const auto none = list();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PkcsErrorKind::NoTokenPresent);

  // Cleared so that the slot list failure alone decides the next result.
  env_.unset("FAKE_P11_NO_TOKEN");
  env_.set("FAKE_P11_SLOTLIST_RV", "0x30");
  const auto broken = list();
  ASSERT_FALSE(broken);
  EXPECT_EQ(display(broken.error()),
            "PKCS#11 session error: C_GetSlotList failed: CKR_DEVICE_ERROR (0x00000030)");

  env_.unset("FAKE_P11_SLOTLIST_RV");
  env_.set("FAKE_P11_CERTS", "1:" + alice_.string());
  // A failed search costs only its own slot: the call still succeeds and leaves a warning.
  env_.set("FAKE_P11_FIND_RV", "0x30");
  const auto search_failed = list();
  ASSERT_TRUE(search_failed);
  EXPECT_TRUE(search_failed->empty());
  EXPECT_EQ(log_.messages(Level::Warn, "find_objects failed on slot 1: ").size(), 1u);
}

TEST(TimeToIso8601, PadsEveryFieldAndEndsInZ) {
  using namespace std::chrono;
  // The 999 microseconds must vanish from the text, and the single-digit fields must gain a zero.
  const auto t = time::Instant(sys_days(year(2051) / 3 / 4) + hours(5) + minutes(6) + seconds(7) +
                               microseconds(999));
  EXPECT_EQ(time_to_iso8601(t), "2051-03-04T05:06:07Z");
}

}  // namespace
}  // namespace kalvex::pkcs11::certs

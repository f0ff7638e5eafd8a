/*
 * Runs held signing sessions against a SoftHSM token and a fake PKCS#11 module, and checks both
 * the signatures and the token calls made over a session's life. The fixtures set environment
 * variables before a session begins, because the child that does the token work takes them over at
 * its start. A test then begins a session with module, key id and PIN, signs hashes and lets the
 * session go. With the fake module, a call log on disk shows afterwards what reached the token,
 * even from a child that outlived its parent.
 */
#include "core/worker/held_session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/file.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/process/child.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/rsa_verify.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path kSignWorker = KALVEX_BIN_DIR "/sign-worker";

std::string text_of(const pkcs11::PkcsError& e) { return pkcs11::display(e); }
Hash hash_of(std::string_view text) { return crypto::sha256(as_bytes(text)); }

class SoftHsmHeldSession : public testing::SoftHsmSuite {
 protected:
  void SetUp() override {
    SoftHsmSuite::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so without this check
    // the rest would run on a half-built fixture.
    if (HasFatalFailure()) return;
    env_.set("KALVEX_SIGN_WORKER", kSignWorker.string());
  }
  testing::EnvOverrides env_;
};

TEST_F(SoftHsmHeldSession, SignsHashesThatVerifyAndRefusesAWrongPinAtBegin) {
  auto wrong = HeldSession::begin(token_->module(), Bytes{0x01}, SecretBuffer(as_bytes("0000")));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(text_of(wrong.error()), "login failed (wrong PIN or token blocked)");

  auto session =
      HeldSession::begin(token_->module(), Bytes{0x01}, SecretBuffer(as_bytes(token_->pin())));
  ASSERT_TRUE(session) << text_of(session.error());
  const Bytes cert = *file::read_all(token_->signer_cert());
  for (const char* document : {"a.pdf", "b.pdf"}) {
    auto signature = session->sign(hash_of(document));
    ASSERT_TRUE(signature) << text_of(signature.error());
    EXPECT_TRUE(testing::rsa_sha256_verifies(cert, hash_of(document), *signature));
  }
}

// The fake module signs with the test PKI's signer key and logs every call.
class FakeHeldSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto pki = testing::pki_fixtures();
    cert_ = *file::read_all(pki / "signer.der");
    env_.set("KALVEX_SIGN_WORKER", kSignWorker.string());
    // The entry reads slot, certificate file and key id in hex: slot 1 holds the signer
    // certificate under 0a, the id that begin() passes as Bytes{0x0a}.
    env_.set("FAKE_P11_CERTS", "1:" + (pki / "signer.der").string() + ":0a");
    env_.set("FAKE_P11_SIGN_KEY", (pki / "signer.key").string());
    env_.set("FAKE_P11_PIN", "2468");
    env_.set("FAKE_P11_CALL_LOG", log_path_.string());
  }

  pkcs11::Result<HeldSession> begin(std::string_view pin = "2468") {
    return HeldSession::begin(testing::fake_module_path(), Bytes{0x0a},
                              SecretBuffer(as_bytes(pin)));
  }

  // The calls of the log that say how the session went.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    const auto text = file::read_all(log_path_);
    // No log file yet counts as no calls, so logged_out_in_time() can poll before the child has
    // written one.
    if (!text) return out;
    std::istringstream lines{std::string(as_text(*text))};
    for (std::string line; std::getline(lines, line);) {
      for (const char* kept : {"C_Login", "C_Sign", "C_Logout", "C_Finalize"}) {
        // Keeps the name up to the first space, or the whole line if it has none. The match is by
        // prefix, so a logged C_SignInit would be kept too, under its full name.
        if (line.starts_with(kept)) out.push_back(line.substr(0, line.find(' ')));
      }
    }
    return out;
  }

  // Waits up to ten seconds for the log to end with the logout and finalise.
  bool logged_out_in_time() const {
    for (int i = 0; i < 200; ++i) {
      const auto seen = calls();
      // The size check comes first, as size() - 2 would wrap around on a shorter list.
      if (seen.size() >= 2 && seen[seen.size() - 2] == "C_Logout" && seen.back() == "C_Finalize") {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  testing::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  std::filesystem::path log_path_ = dir_ / "calls.log";
  Bytes cert_;
  testing::EnvOverrides env_;
};

TEST_F(FakeHeldSession, LogsInOnceSignsEachHashAndLogsOutWhenReleased) {
  {
    auto session = begin();
    ASSERT_TRUE(session) << text_of(session.error());
    for (const char* document : {"a.pdf", "b.pdf", "c.pdf"}) {
      auto signature = session->sign(hash_of(document));
      ASSERT_TRUE(signature) << text_of(signature.error());
      EXPECT_TRUE(testing::rsa_sha256_verifies(cert_, hash_of(document), *signature));
    }
  }
  // Read without polling: the session was destroyed at the closing brace, and the child must have
  // finished by then. One C_Login before three C_Sign shows a single login serving three hashes.
  EXPECT_THAT(calls(),
              ElementsAre("C_Login", "C_Sign", "C_Sign", "C_Sign", "C_Logout", "C_Finalize"));
}

TEST_F(FakeHeldSession, AWrongPinEndsTheChildAtBegin) {
  auto session = begin("1111");
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().kind, pkcs11::PkcsErrorKind::LoginFailed);
  EXPECT_THAT(calls(), ElementsAre("C_Login"));
}

TEST_F(FakeHeldSession, ADeadChildIsASessionErrorAndEndsTheSession) {
  auto session = begin();
  ASSERT_TRUE(session) << text_of(session.error());
  testing::EnvOverrides later{{"FAKE_P11_CRASH", "sign"}};  // read by the child only at start
  // This child started before the variable was set, so it still signs; the one begun below
  // inherits the crash.
  ASSERT_TRUE(session->sign(hash_of("a.pdf")));

  auto crashing =
      HeldSession::begin(testing::fake_module_path(), Bytes{0x0a}, SecretBuffer(as_bytes("2468")));
  ASSERT_TRUE(crashing) << text_of(crashing.error());
  auto signature = crashing->sign(hash_of("b.pdf"));
  ASSERT_FALSE(signature);
  EXPECT_EQ(text_of(signature.error()), "PKCS#11 session error: sign-worker killed by signal 6");
  EXPECT_FALSE(crashing->alive());
  EXPECT_EQ(crashing->sign(hash_of("c.pdf")).error().kind, pkcs11::PkcsErrorKind::Session);
}

// The application dies without ending the session: the child sees its input
// close and still logs out and finalises.
TEST_F(FakeHeldSession, TheTokenIsLoggedOutWhenTheHolderIsKilled) {
  process::SpawnOptions options;
  options.program = KALVEX_BIN_DIR "/session-holder";
  options.args = {testing::fake_module_path().string(), "0a"};
  auto holder = process::Child::spawn(options);
  ASSERT_TRUE(holder) << holder.error().text;
  ASSERT_TRUE(holder->write_stdin(as_bytes("2468\n")));
  holder->close_stdin();
  // One byte more than is read, and zeroed, so the text ends in a NUL for ASSERT_STREQ. The
  // blocking read also holds the kill back until the holder has reported.
  char begun[6] = {};
  ASSERT_EQ(::read(holder->stdout_fd(), begun, 5), 5);
  ASSERT_STREQ(begun, "begun");
  holder->kill();
  holder->wait();
  // The token child was started by the holder, not by this process, so wait() does not cover it
  // and the log has to be polled.
  EXPECT_TRUE(logged_out_in_time()) << ::testing::PrintToString(calls());
  EXPECT_THAT(calls(), ElementsAre("C_Login", "C_Logout", "C_Finalize"));
}

// A middleware that hangs while logging out costs the child, not the worker.
TEST_F(FakeHeldSession, AChildThatCannotEndIsKilledAfterTheEndLimit) {
  testing::EnvOverrides hang{{"FAKE_P11_HANG", "logout"}};
  auto session = begin();
  ASSERT_TRUE(session) << text_of(session.error());
  const auto started = std::chrono::steady_clock::now();
  { const HeldSession released = std::move(*session); }
  // Moving the session into an inner block ends it there, inside the measured time. The extra five
  // seconds leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, kSessionEndLimit + std::chrono::seconds(5));
  EXPECT_THAT(calls(), ElementsAre("C_Login"));
}

}  // namespace
}  // namespace kalvex::worker

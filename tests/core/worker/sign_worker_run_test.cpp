/*
 * Runs sign and check-only children and checks the signature or the error text that comes back.
 * Three fixtures vary the far end: the real sign-worker on a SoftHSM token, the same program on a
 * fake module that fails on request, and shell scripts that take the worker's place. Each points
 * KALVEX_SIGN_WORKER at its worker before the run starts. Module path, hash and CKA_ID travel as
 * arguments, the PIN on standard input, and the signature returns as a Base64 line on standard
 * output.
 */
#include "core/worker/sign_worker_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/worker/command.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/rsa_verify.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path kSignWorker = KALVEX_BIN_DIR "/sign-worker";

std::string text_of(const pkcs11::PkcsError& e) { return pkcs11::display(e); }

class SoftHsmSignWorker : public testing::SoftHsmSuite {
 protected:
  void SetUp() override {
    SoftHsmSuite::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the setup goes on.
    if (HasFatalFailure()) return;
    env_.set("KALVEX_SIGN_WORKER", kSignWorker.string());
  }

  SecretBuffer pin() const { return SecretBuffer(as_bytes(token_->pin())); }

  testing::EnvOverrides env_;
};

TEST_F(SoftHsmSignWorker, SignsAHashThatVerifiesWithTheCertificatesKey) {
  const auto hash = crypto::sha256(as_bytes("the document's signed attributes"));
  auto signature = spawn_sign_worker(token_->module(), hash, Bytes{0x01}, pin());
  ASSERT_TRUE(signature) << text_of(signature.error());
  // An RSA signature is as long as the modulus, so 256 bytes mean a 2048-bit key.
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(
      testing::rsa_sha256_verifies(*file::read_all(token_->signer_cert()), hash, *signature));
}

TEST_F(SoftHsmSignWorker, AWrongPinIsALoginFailure) {
  const auto hash = crypto::sha256(as_bytes("x"));
  auto signature =
      spawn_sign_worker(token_->module(), hash, Bytes{0x01}, SecretBuffer(as_bytes("0000")));
  // Only the PIN differs from the successful run, so the refusal can come from nothing else.
  ASSERT_FALSE(signature);
  EXPECT_EQ(text_of(signature.error()), "login failed (wrong PIN or token blocked)");
}

TEST_F(SoftHsmSignWorker, CheckOnlyModeAcceptsTheRightPinAndRefusesAWrongOne) {
  EXPECT_TRUE(spawn_verify_worker(token_->module(), pin()));
  auto wrong = spawn_verify_worker(token_->module(), SecretBuffer(as_bytes("9999")));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, pkcs11::PkcsErrorKind::LoginFailed);
}

TEST_F(SoftHsmSignWorker, TwoKeysAndNoCkaIdCannotBeResolved) {
  // The token holds two private keys and an empty CKA_ID gives nothing to choose by. The worker
  // has to refuse, since signing with either key could give a signature that does not belong to
  // the certificate.
  auto signature = spawn_sign_worker(token_->module(), Hash{}, {}, pin());
  ASSERT_FALSE(signature);
  EXPECT_EQ(signature.error().kind, pkcs11::PkcsErrorKind::Ambiguous);
  EXPECT_EQ(text_of(signature.error()),
            "signing key could not be uniquely resolved: 2 private keys match CKA_ID \"\"");
}

// The real sign-worker over the fake module, whose C_Sign answers
// "FAKESIG:" and its input, so the DigestInfo sent to the token shows.
class FakeModuleSignWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes der = crypto::digest(crypto::DigestAlgorithm::Sha256, as_bytes("not a cert"));
    ASSERT_TRUE(file::write_all(dir_ / "cert.der", der));
    env_.set("KALVEX_SIGN_WORKER", kSignWorker.string());
    // The entry puts the certificate in slot 1 and adds a private key with the id 0a0b, the same
    // two bytes that sign() asks for. The PIN set below must likewise match the one sign() sends,
    // or each run would end at the login.
    env_.set("FAKE_P11_CERTS", "1:" + (dir_ / "cert.der").string() + ":0a0b");
    env_.set("FAKE_P11_PIN", "2468");
  }
  pkcs11::Result<Bytes> sign(const Hash& hash) {
    return spawn_sign_worker(testing::fake_module_path(), hash, Bytes{0x0a, 0x0b},
                             SecretBuffer(as_bytes("2468")));
  }
  testing::TempDir dir_;
  testing::EnvOverrides env_;
};

TEST_F(FakeModuleSignWorker, SignsTheDerDigestInfoOfTheHash) {
  Hash hash;
  // Each byte gets its own value, 0 to 31, so a hash that arrives shortened, reversed or shifted
  // cannot pass for the right one.
  for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<std::uint8_t>(i);
  auto signature = sign(hash);
  ASSERT_TRUE(signature) << text_of(signature.error());
  EXPECT_EQ(std::string(as_text(*signature)).substr(0, 8), "FAKESIG:");
  // After the 8 bytes of the marker comes what C_Sign was given: 19 fixed DigestInfo bytes, the
  // last of them 0x20 for a hash of 32 bytes, then the hash itself, 51 bytes in all.
  EXPECT_EQ(hex::encode(ByteView(*signature).subspan(8)),
            "3031300d060960864801650304020105000420" + hex::encode(hash));
}

TEST_F(FakeModuleSignWorker, EachExitCodeHasItsOwnAnswer) {
  struct Case {
    std::string variable;
    std::string value;
    std::string text;
  };
  // Each row switches on one misbehaviour of the fake module. A failed C_Sign keeps its stage and
  // return value in the text, whereas the crash aborts the process inside C_Login, so there is no
  // exit code and the signal is reported.
  const Case cases[] = {
      {"FAKE_P11_LOGIN_RV", "0xa4", "login failed (wrong PIN or token blocked)"},
      {"FAKE_P11_SIGN_RV", "0x30",
       "DER parse error: sign-worker PKCS#11 protocol error: sign: C_Sign failed: "
       "CKR_DEVICE_ERROR (0x00000030)"},
      {"FAKE_P11_DUPLICATE_KEYS", "1",
       "signing key could not be uniquely resolved: 2 private keys match CKA_ID \"0a0b\""},
      {"FAKE_P11_CRASH", "login", "DER parse error: sign-worker killed by signal"},
  };
  for (const auto& c : cases) {
    // The override lives for one round only. If the first row's login answer stayed set, the later
    // rows would fail at the login too and never reach their own stage.
    testing::EnvOverrides knob{{c.variable, c.value}};
    auto signature = sign(Hash{});
    ASSERT_FALSE(signature) << c.variable;
    EXPECT_EQ(text_of(signature.error()), c.text);
  }
  // A middleware that never answers costs the child, killed at the limit.
  testing::EnvOverrides hang{{"FAKE_P11_HANG", "login"}};
  // The fake pauses forever in C_Login, so this run can end only at its time limit. One second is
  // passed explicitly to keep the test short, and the same figure appears in the expected text.
  auto hung = spawn_sign_worker(testing::fake_module_path(), Hash{}, Bytes{0x0a, 0x0b},
                                SecretBuffer(as_bytes("2468")), std::chrono::seconds(1));
  ASSERT_FALSE(hung);
  EXPECT_EQ(text_of(hung.error()),
            "DER parse error: sign-worker timed out after 1s — killed (kart yanıt vermiyor)");
  // The hang is still switched on here, but a library that cannot be loaded never gets as far as
  // the login.
  auto unloadable = spawn_sign_worker(dir_ / "missing.so", Hash{}, {}, SecretBuffer());
  ASSERT_FALSE(unloadable);
  EXPECT_THAT(text_of(unloadable.error()),
              HasSubstr("DER parse error: sign-worker dlopen failed: load "));
}

// Stand-ins for the sign-worker: shell scripts that show how the runner reads
// what a child does.
class ScriptedSignWorker : public ::testing::Test {
 protected:
  // Each call overwrites the same script and points the override at it. The temporary stream
  // closes at the end of its statement, so the script is complete and no longer open for writing
  // when a child executes it.
  void use_script(const std::string& body) {
    const auto path = dir_ / "sign-worker";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    env_.set("KALVEX_SIGN_WORKER", path.string());
  }
  pkcs11::Result<Bytes> sign(std::string_view pin = "1234") {
    // The module path need not exist, because a script takes it as plain text and loads nothing.
    return spawn_sign_worker("/usr/lib/token.so", Hash{}, Bytes{0x01}, SecretBuffer(as_bytes(pin)));
  }
  testing::TempDir dir_;
  testing::EnvOverrides env_;
};

TEST_F(ScriptedSignWorker, ReadsTheSignatureLineAmongOtherOutput) {
  struct Case {
    std::string stdout_text;
    std::optional<Bytes> signature;
    std::string error;
  };
  // The doubled backslash leaves \n for the shell's printf to turn into a line end. AAEC decodes
  // to the bytes 0, 1, 2 and AQID to 1, 2, 3; with both present the later line wins, as it does
  // over "loading", which also consists of Base64 letters. QUI has such letters but a length of 3,
  // so it is a decoding error and not a missing line. In QUJ= the J is 001001, whose last two bits
  // should be zero before a single padding sign.
  const Case cases[] = {
      {"loading\\nslot 0\\nAAEC\\n\\n", Bytes{0, 1, 2}, ""},
      {"AAEC\\nlogged out.\\n", Bytes{0, 1, 2}, ""},
      {"AAEC\\nAQID\\n", Bytes{1, 2, 3}, ""},
      {"QUJD\\n", to_bytes("ABC"), ""},
      {"QUI\\n", std::nullopt,
       "DER parse error: decode sign-worker stdout: invalid Base64 length 3 (not a multiple of "
       "4)"},
      {"QUJ=\\n", std::nullopt,
       "DER parse error: decode sign-worker stdout: invalid Base64 padding or trailing bits"},
      {"all done.\\n", std::nullopt, "DER parse error: sign-worker stdout had no base64 line"},
  };
  for (const auto& c : cases) {
    // The script reads its input to the end first, so that it does not exit while the PIN is still
    // being written to the pipe.
    use_script("cat >/dev/null; printf '" + c.stdout_text + "'");
    auto signature = sign();
    if (c.signature) {
      ASSERT_TRUE(signature) << c.stdout_text << ": " << text_of(signature.error());
      EXPECT_EQ(*signature, *c.signature);
    } else {
      ASSERT_FALSE(signature) << c.stdout_text;
      EXPECT_EQ(text_of(signature.error()), c.error);
    }
  }
}

TEST_F(ScriptedSignWorker, OtherExitCodesAndTheCheckOnlyModeUseTheGenericText) {
  use_script("cat >/dev/null; echo '  no such slot  ' >&2; exit 7");
  // The spaces around the child's message are trimmed before it joins the error text.
  EXPECT_EQ(text_of(sign().error()),
            "DER parse error: sign-worker exited with code 7: no such slot");
  use_script("cat >/dev/null; echo 'two keys' >&2; exit 6");
  EXPECT_EQ(text_of(spawn_verify_worker("/usr/lib/token.so", SecretBuffer(as_bytes("1"))).error()),
            "DER parse error: verify-worker exited with code 6: two keys");
  // The script checks its own arguments: VERIFY_ONLY in place of the hash, and a third argument
  // that is present but empty. Anything else exits with 9 and makes the expectation below fail.
  use_script("[ \"$2\" = VERIFY_ONLY ] && [ -z \"$3\" ] && [ $# -eq 3 ] || exit 9; cat >/dev/null");
  EXPECT_TRUE(spawn_verify_worker("/usr/lib/token.so", SecretBuffer(as_bytes("1"))));
}

TEST_F(ScriptedSignWorker, ThePinArrivesAsItsExactBytesFollowedByEndOfFile) {
  const auto received = dir_ / "received";
  const auto args = dir_ / "args";
  // The first cat returns only at end of file, so the signature line is printed only if the runner
  // closes its end of the pipe after the PIN.
  use_script("cat > '" + received.string() + "'; echo \"$1|$2|$3\" > '" + args.string() +
             "'; echo AAEC");
  // The space and the two-byte UTF-8 character show that the PIN is neither split nor converted,
  // and the comparison below that no line end or zero byte is added.
  ASSERT_TRUE(sign("12 34\xc3\xa7"));
  EXPECT_EQ(as_text(*file::read_all(received)), "12 34\xc3\xa7");
  // The 32 zero bytes of the hash arrive as 64 hex digits and the CKA_ID 0x01 as "01". The PIN is
  // not among the arguments, where other processes could read it.
  EXPECT_EQ(as_text(*file::read_all(args)), "/usr/lib/token.so|" + std::string(64, '0') + "|01\n");
}

TEST_F(ScriptedSignWorker, ThePinNeverReachesTheLogOrTheError) {
  testing::CapturedLog captured;
  // The script repeats the PIN on both output streams, as a careless module might. The expected
  // text has two spaces before "rejected" because the PIN is cut out and the spaces on either side
  // of it stay.
  use_script("pin=$(cat); echo \"module said: pin $pin rejected\" >&2; echo \"raw $pin\"; exit 4");
  const auto failed = sign("918273");
  ASSERT_FALSE(failed);
  EXPECT_EQ(text_of(failed.error()),
            "DER parse error: sign-worker PKCS#11 protocol error: module said: pin  rejected");
  // This run exits with 0, so the failure is found in its standard output, which takes another
  // path into the log than the standard error above.
  use_script("pin=$(cat); echo \"raw $pin\"");
  EXPECT_EQ(text_of(sign("918273").error()),
            "DER parse error: sign-worker stdout had no base64 line");
  EXPECT_EQ(
      captured.messages(log::Level::Warn, "sign-worker stderr: module said: pin  rejected").size(),
      1u);
  EXPECT_EQ(captured.messages(log::Level::Error, "Raw stdout: \"raw \\n\"").size(), 1u);
  // The last check covers the captured lines of both runs, whatever their wording.
  for (const auto& line : captured.lines()) EXPECT_THAT(line.message, Not(HasSubstr("918273")));
}

// Even a flood of valid signature lines is no answer: the child is ended at
// the output cap instead of running (and filling memory) to its time limit.
TEST_F(ScriptedSignWorker, AChildThatPrintsWithoutPauseFailsWithItsOwnText) {
  // With exec the shell becomes the yes process, so the kill hits the printing process itself and
  // leaves no orphan behind. At 5 bytes a line the cap is passed after 209716 lines.
  use_script("cat >/dev/null; exec yes AAEC");
  EXPECT_EQ(text_of(sign().error()),
            "DER parse error: sign-worker output exceeded 1048576 bytes on stdout — killed");
}

TEST_F(ScriptedSignWorker, LoggedChildOutputIsCutTo4KiB) {
  testing::CapturedLog captured;
  use_script("cat >/dev/null; head -c 100000 /dev/zero | tr '\\\\0' x >&2; exit 4");
  const auto failed = sign();
  ASSERT_FALSE(failed);
  // The 64 bytes leave room for the words around the cut output; the prefix of this error takes 53
  // of them.
  EXPECT_LE(text_of(failed.error()).size(), 4096u + 64u);
  for (const auto& line : captured.lines()) EXPECT_LE(line.message.size(), 4096u + 64u);
}

TEST(SignWorkerLocation, AMissingOverrideIsReportedAndNothingRuns) {
  testing::CapturedLog captured;
  // The quotes in the path show the difference between the two reports: the error carries the path
  // as it is, the log message escapes the quotes.
  testing::EnvOverrides env{{"KALVEX_SIGN_WORKER", "/nonexistent/sign \"worker\""}};
  auto signature = spawn_sign_worker("/usr/lib/token.so", Hash{}, {}, SecretBuffer());
  ASSERT_FALSE(signature);
  EXPECT_EQ(
      text_of(signature.error()),
      "DER parse error: sign-worker binary missing from bundle: /nonexistent/sign \"worker\"");
  EXPECT_EQ(captured
                .messages(log::Level::Error,
                          "sign-worker binary not found at \"/nonexistent/sign \\\"worker\\\"\"")
                .size(),
            1u);
}

}  // namespace
}  // namespace kalvex::worker

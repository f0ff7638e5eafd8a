/*
 * Lists certificates through child processes, one set of modules at a time, and checks the merged
 * result, the routes and the exact log text. Environment variables set in a test reach the
 * children and tell the fake module what to hold, print, refuse or hang on. Each listing then
 * returns certificates, a route per thumbprint and an `answered` flag, which separates a system
 * without middleware from one whose token is empty or whose driver hangs. The parser for a child's
 * output is also tested directly, on fixed strings.
 */
#include "core/worker/listing.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/list_child.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fakes/pkcs11/fake_module.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/run.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

using namespace std::chrono_literals;
using log::Level;
using pkcs11::ModuleVendor;
using pkcs11::discovery::DetectedModule;

// A hanging module never returns and a daemon lives 30 s: a listing over
// well before that shows its 1 s limit acted, whatever a loaded machine adds
// to starting and ending the children.
constexpr auto kWellBeforeTheChildEnds = 10s;

const std::filesystem::path kProgram = KALVEX_BIN_DIR "/kalvex-vivu-vevar";

std::string quoted(const std::filesystem::path& p) { return '"' + p.string() + '"'; }

// Listing children of the program itself over copies of the fake module.
class ListingTest : public ::testing::Test {
 protected:
  // The certificates are made once for the suite and only read by the tests. They live in dir_, so
  // it must exist before them and be deleted after the last test.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    alice_ = testing::self_signed_der(dir_->path(), "alice", "/O=Kalvex Test/CN=Alice");
    bob_ = testing::self_signed_der(dir_->path(), "bob", "/CN=Bob");
  }
  static void TearDownTestSuite() { delete dir_; }

  // Each call makes a new copy of the module with a path of its own, so two modules in one listing
  // can be told apart in routes and log lines.
  DetectedModule fake(ModuleVendor vendor = ModuleVendor::Unknown) {
    return {testing::fresh_fake_module(dir_->path()), vendor};
  }

  CertListing list(std::vector<DetectedModule> modules, std::chrono::seconds limit = 12s) {
    return list_certs_via_subprocesses({std::move(modules), kProgram, limit});
  }

  // Computes the key of CertListing::routes for a certificate file: the SHA-256 of its DER bytes
  // in hex.
  static std::string thumbprint(const std::filesystem::path& der) {
    return hex::encode(crypto::sha256(*file::read_all(der)));
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline std::filesystem::path alice_, bob_;
  testing::EnvOverrides env_;
  // Captures down to Debug, because a repeated failure of the same module is logged there and not
  // as a warning.
  testing::CapturedLog log_{Level::Debug};
};

TEST_F(ListingTest, NoModuleStartsNoChild) {
  const auto listing = list({});
  EXPECT_TRUE(listing.certificates.empty());
  // With no module to ask, nothing has answered; an empty token, tested below, gives the same
  // empty list but counts as an answer.
  EXPECT_FALSE(listing.answered);
  EXPECT_EQ(log_.messages(Level::Warn),
            std::vector<std::string>{"no PKCS#11 middleware found on this system"});
  EXPECT_EQ(log_.lines().back().target, "kalvex_qes_core::worker");
}

TEST_F(ListingTest, MergesModulesThroughNoiseAndRoutesEachCertificateToItsFirstModule) {
  // Alice sits in slot 3 with key id 01, Bob in slot 4 without one. Both modules read the same
  // variable, so each reports both certificates: four reports must merge into two entries.
  env_.set("FAKE_P11_CERTS", "3:" + alice_.string() + ":01;4:" + bob_.string());
  env_.set("FAKE_P11_NOISE", "get_function_list,initialize,find,exit");
  // The noise holds an opening brace, quote and bracket, so a parser that looked for the first
  // JSON character instead of the markers would fail.
  env_.set("FAKE_P11_NOISE_TEXT", "noise {\"[\n");
  const DetectedModule first = fake(ModuleVendor::Akis), second = fake(ModuleVendor::Etugra);
  const auto listing = list({first, second});

  ASSERT_EQ(listing.certificates.size(), 2u) << log_.messages(Level::Warn).size();
  EXPECT_TRUE(listing.answered);
  // The subject was created as /O=Kalvex Test/CN=Alice; the listing prints its parts in reverse
  // order.
  EXPECT_EQ(listing.certificates[0].subject, "CN=Alice,O=Kalvex Test");
  EXPECT_EQ(listing.certificates[0].ckaid, Bytes{0x01});
  EXPECT_EQ(listing.certificates[1].subject, "CN=Bob");
  EXPECT_EQ(listing.routes.size(), 2u);
  // The second module offers the same thumbprints, yet the routes keep the path and vendor of the
  // first.
  EXPECT_EQ(listing.routes.at(thumbprint(alice_)), (CertRoute{first.path, 3, ModuleVendor::Akis}));
  EXPECT_EQ(listing.routes.at(thumbprint(bob_)), (CertRoute{first.path, 4, ModuleVendor::Akis}));
  EXPECT_EQ(log_.messages(Level::Info, "returned 2 certs (subprocess)"),
            (std::vector<std::string>{
                "module Akis at " + quoted(first.path) + " returned 2 certs (subprocess)",
                "module Etugra at " + quoted(second.path) + " returned 2 certs (subprocess)"}));
}

TEST_F(ListingTest, AnEmptyTokenAnswersWithNothing) {
  env_.set("FAKE_P11_NO_TOKEN", "1");
  const auto listing = list({fake()});
  EXPECT_TRUE(listing.certificates.empty());
  EXPECT_TRUE(listing.answered);
}

TEST_F(ListingTest, AHangingModuleIsKilledAtTheLimitAndCountsAsAnswered) {
  const struct {
    std::string stage;
    // Whether the child had reported its module as loaded before it hung: not yet in initialize,
    // but already by the slot list.
    bool loaded;
  } cases[] = {{"initialize", false}, {"slot_list", true}};
  for (const auto& c : cases) {
    // A new capture per round, so the second round does not also find the first one's timeout
    // message.
    testing::CapturedLog log(Level::Warn);
    env_.set("FAKE_P11_HANG", c.stage);
    const DetectedModule module = fake();
    const auto start = std::chrono::steady_clock::now();
    const auto listing = list({module}, 1s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheChildEnds);
    EXPECT_TRUE(listing.answered);
    EXPECT_TRUE(listing.certificates.empty());
    EXPECT_EQ(
        log.messages(Level::Warn, "timed out"),
        std::vector<std::string>{
            "list subprocess for " + quoted(module.path) +
            " timed out after 1s (module_loaded_sentinel=" + (c.loaded ? "true" : "false") +
            ") — a driver `discover_modules()` found on disk that hangs is present but blocked "
            "on hardware; reporting NoTokenPresent (kart okuyucu yanıt vermiyor)"})
        << c.stage;
  }
}

TEST_F(ListingTest, AModuleThatForkedADaemonDoesNotHoldTheListingUp) {
  // The fake module writes its daemon's process id here, so the test can end the daemon itself
  // afterwards.
  const auto pid_file = dir_->path() / "daemon.pid";
  env_.set("FAKE_P11_DAEMON", pid_file.string());
  env_.set("FAKE_P11_HANG", "slot_list");
  const auto start = std::chrono::steady_clock::now();
  const auto listing = list({fake()}, 1s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheChildEnds);
  EXPECT_TRUE(listing.answered);
  std::ifstream in(pid_file);
  pid_t daemon = 0;
  // Must stop the test on failure: kill() with process id 0 would signal this process's whole
  // group.
  ASSERT_TRUE(in >> daemon) << "the fake module started no daemon";
  ::kill(daemon, SIGKILL);
}

TEST_F(ListingTest, FailedChildrenAreReportedWithTheirExitAndStderrAndSkipped) {
  env_.set("FAKE_P11_CERTS", "1:" + bob_.string());
  const DetectedModule crashing = fake(ModuleVendor::Etugra);
  const DetectedModule no_list{testing::no_function_list_module_path(), ModuleVendor::Akis};
  const DetectedModule good = fake();
  // The module without C_GetFunctionList fails first, and the good one after it must still deliver
  // its certificate.
  const auto listing = list({no_list, good});
  ASSERT_EQ(listing.certificates.size(), 1u);
  const auto warnings = log_.messages(Level::Warn, "failed:");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "list subprocess for " + quoted(no_list.path) +
                " (Akis) failed: DER parse error: list subprocess for " + quoted(no_list.path) +
                " exited with code Some(5): try_load failed: module load failed: " +
                no_list.path.string() +
                ": symbol C_GetFunctionList not found: " + no_list.path.string() +
                ": undefined symbol: C_GetFunctionList — skipping (bu modül için sonraki "
                "tekrarlar debug seviyesinde)");

  env_.set("FAKE_P11_CRASH", "find");
  list({crashing, no_list});
  // A child ended by a signal has no exit code, hence None where the earlier failure had Some(5).
  // This module fails for the first time, so it gets a warning.
  EXPECT_EQ(log_.messages(Level::Warn, "exited with code None: ").size(), 1u);
  // The same module already failed in the previous listing, so the memory of reported failures
  // outlasts a single call.
  EXPECT_EQ(log_.messages(Level::Debug, "(Akis) failed again: DER parse error: ").size(), 1u);
}

TEST_F(ListingTest, TheChildGetsTheModuleButNotTheSignWorkerVariable) {
  // The script stands in for the program: it dumps its environment and prints an empty list
  // between the markers. It loads nothing, so the module path below need not exist.
  const auto script = dir_->path() / "child.sh";
  const auto env_dump = dir_->path() / "child.env";
  ASSERT_TRUE(file::write_all(script,
                              as_bytes("#!/bin/sh\nenv > " + env_dump.string() +
                                       "\nprintf '<<KALVEX_LIST_JSON_BEGIN>>[]"
                                       "<<KALVEX_LIST_JSON_END>>\\n'\n"),
                              0755));
  env_.set("KALVEX_SIGN_WORKER", "/somewhere/sign-worker");
  const auto listing = list_certs_via_subprocesses(
      {std::vector<DetectedModule>{{"/usr/lib/libx.so", ModuleVendor::Unknown}}, script, 5s});
  EXPECT_TRUE(listing.answered);
  const std::string seen(as_text(*file::read_all(env_dump)));
  EXPECT_NE(seen.find("KALVEX_LIST_CERTS_MODULE=/usr/lib/libx.so\n"), std::string::npos);
  // The variable was set in this process just before, so its absence shows that the child's
  // environment had it removed.
  EXPECT_EQ(seen.find("KALVEX_SIGN_WORKER"), std::string::npos);
}

// The desktop start logs its start line; without a display its shell then
// cannot open a window, which ends the run.
TEST(ListingChildMode, AnEmptyModuleVariableStartsTheNormalProgram) {
  testing::TempDir home;
  testing::RunOptions options;
  options.env = {{std::string(token_child::kListCertsModuleVariable), ""},
                 {"HOME", home.path().string()},
                 {"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt}};
  options.timeout = std::chrono::seconds(30);
  const auto run = testing::run(kProgram, {}, options);
  ASSERT_TRUE(run) << run.error();
  EXPECT_NE(run->err.find("Kalvex Masaüstü 0.3.2 (linux/x86_64) başlıyor"), std::string::npos)
      << run->err;
  // A listing child would have printed its markers to stdout.
  EXPECT_EQ(run->out.find("<<KALVEX"), std::string::npos);
}

TEST(ParseListOutput, TakesTheFirstBeginAndTheLastEndMarker) {
  const std::string cert =
      R"({"thumbprint":"t","subject":"s","issuer":"i","valid_from":"a","valid_to":"b",)"
      R"("der":[1],"slot_id":1,"object_handle":2})";
  // A case with a count must parse; one without must fail with an error that starts with `error`.
  // The raw sizes count the markers: 26 bytes for BEGIN plus 2 for [] give 28, and 24 more for END
  // give 52. An END that stands before BEGIN counts as missing.
  const struct {
    std::string out;
    std::optional<std::size_t> count;
    std::string_view error;
  } cases[] = {
      {"x<<KALVEX_MODULE_LOADED>>y<<KALVEX_LIST_JSON_BEGIN>> [" + cert +
           "] <<KALVEX_LIST_JSON_END>>\nz",
       1, ""},
      {"<<KALVEX_LIST_JSON_BEGIN>>[]<<KALVEX_LIST_JSON_END>>", 0, ""},
      {"<<KALVEX_LIST_JSON_BEGIN>>[" + cert + "]noise<<KALVEX_LIST_JSON_END>>", std::nullopt,
       "list subprocess stdout parse: "},
      {"<<KALVEX_LIST_JSON_BEGIN>>[]", std::nullopt,
       "list subprocess stdout missing markers (raw=28 bytes)"},
      {"<<KALVEX_LIST_JSON_END>><<KALVEX_LIST_JSON_BEGIN>>[]", std::nullopt,
       "list subprocess stdout missing markers (raw=52 bytes)"},
      {"<<KALVEX_LIST_JSON_BEGIN>>[]\xff<<KALVEX_LIST_JSON_END>>", std::nullopt,
       "list subprocess stdout not utf-8: "},
  };
  for (const auto& c : cases) {
    const auto certs = parse_list_output(as_bytes(c.out));
    if (c.count) {
      ASSERT_TRUE(certs) << c.out << ": " << certs.error();
      EXPECT_EQ(certs->size(), *c.count);
    } else {
      ASSERT_FALSE(certs) << c.out;
      EXPECT_TRUE(certs.error().starts_with(c.error)) << certs.error();
    }
  }
}

}  // namespace
}  // namespace kalvex::worker

/*
 * Runs the consent commands against a temporary home and a local HTTP sink. The checks compare
 * four effects of a change of consent: the status text, the guard in the state, the requests that
 * reach the sink and the exact text of config.json. Consent has to be given before an error is
 * reported, and the report flushed before the sink is counted.
 */
#include "app/commands/telemetry/telemetry_commands.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/http_sink.hpp"
#include "tests/support/unprivileged_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands {
namespace {

using namespace std::chrono_literals;

class ConsentCommands : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // HOME has to point into dir_ before a test runs a command, because config() looks for the
    // written file there.
    home_.emplace("HOME", dir_.string());
  }
  std::filesystem::path config() const { return dir_ / ".kalvex-qes" / "config.json"; }
  // A failed read becomes "<missing>", so a comparison fails with readable text instead of
  // dereferencing an empty result.
  std::string config_text() const {
    auto bytes = file::read_all(config());
    return bytes ? std::string(as_text(*bytes)) : "<missing>";
  }

  // Declared before state_, whose initializer takes the port from it; swapping the two would read
  // the port of an unconstructed sink.
  testing::HttpSink sink_;
  telemetry::TelemetryState state_{std::nullopt,
                                   "http://k@127.0.0.1:" + std::to_string(sink_.port()) + "/7"};
  std::optional<testing::EnvOverrides> home_;
};

TEST_F(ConsentCommands, GivingConsentStartsReportingOnTheSpotAndWithdrawingStopsIt) {
  EXPECT_EQ(telemetry_consent_status(), "never_asked");
  ASSERT_TRUE(telemetry_set_consent(state_, true).has_value());
  EXPECT_EQ(telemetry_consent_status(), "accepted");
  ASSERT_TRUE(state_.guard.has_value());
  // Giving consent a second time succeeds and still leaves a guard in place.
  ASSERT_TRUE(telemetry_set_consent(state_, true).has_value());
  EXPECT_TRUE(state_.guard.has_value());
  telemetry::report_error("presign_gate", "boom");
  // Waits up to five seconds for delivery, so the count below doesn't race with the sending.
  ASSERT_TRUE(error_report::flush(5s));
  EXPECT_EQ(sink_.requests().size(), 1u);

  ASSERT_TRUE(telemetry_set_consent(state_, false).has_value());
  EXPECT_EQ(telemetry_consent_status(), "declined");
  EXPECT_FALSE(state_.guard.has_value());
  EXPECT_FALSE(error_report::is_running());
  telemetry::report_error("presign_gate", "after withdrawal");
  // Still the one request from before the withdrawal.
  EXPECT_EQ(sink_.requests().size(), 1u);
  EXPECT_EQ(config_text(), "{\n  \"telemetry_consent\": false\n}");
}

TEST_F(ConsentCommands, DeclineWithoutAClientOnlyWritesTheFileAndKeepsOtherKeys) {
  std::filesystem::create_directories(config().parent_path());
  ASSERT_TRUE(file::write_all(config(), as_bytes(R"({"zz": [1], "pkcs11_module_path": "/m.so"})")));
  ASSERT_TRUE(telemetry_set_consent(state_, false).has_value());
  EXPECT_FALSE(state_.guard.has_value());
  // The keys come back sorted and indented: "zz" was first in the input and is last here.
  EXPECT_EQ(config_text(),
            "{\n  \"pkcs11_module_path\": \"/m.so\",\n  \"telemetry_consent\": false,\n"
            "  \"zz\": [\n    1\n  ]\n}");
}

// Text that doesn't parse is no error for the command: it succeeds, and the new key is all the
// file holds.
TEST_F(ConsentCommands, DamagedConfigIsReplacedByOneWithTheConsentOnly) {
  std::filesystem::create_directories(config().parent_path());
  ASSERT_TRUE(file::write_all(config(), as_bytes("{broken")));
  ASSERT_TRUE(telemetry_set_consent(state_, false).has_value());
  EXPECT_EQ(config_text(), "{\n  \"telemetry_consent\": false\n}");
}

TEST_F(ConsentCommands, WriteFailureGivesTheIoErrorText) {
  std::filesystem::create_directories(config());  // a directory where the file belongs
  const auto failed = telemetry_set_consent(state_, true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), IoError::from_errno(EISDIR).text);
  // Consent that couldn't be saved must not start reporting.
  EXPECT_FALSE(state_.guard.has_value());
}

TEST(ConsentCommandsWithoutHome, FailWithNoHomeDirectoryOrReadNeverAsked) {
  // Both checks are folded into one exit code, 0 when they hold, as that number is what the helper
  // returns.
  EXPECT_EQ(testing::exit_code_without_home([] {
              telemetry::TelemetryState state(std::nullopt, "");
              const auto result = telemetry_set_consent(state, true);
              const bool ok = !result && result.error() == "no home directory" &&
                              telemetry_consent_status() == "never_asked";
              return ok ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace kalvex::commands

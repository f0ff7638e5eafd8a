// The account commands through the real dispatcher, in two processes of
// kalvex-ipc against the fake account service and gnome-keyring, with the
// log at trace: a remembered login is restored by the next process, and no
// password or issued token reaches standard error or the data directory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "base/file.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/run.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

// The macro has to be a string literal, as it is joined to the next literal at compile time.
const std::filesystem::path kTool = KALVEX_BIN_DIR "/kalvex-ipc";
constexpr std::string_view kPassword = "Gizli-Parola-42";

// Runs the tool in batches: the calls of one process go in together on standard input and the
// replies are read after it exits. home_ and the keyring outlast a process, which lets a second
// batch restore the login of the first, while stderr_ collects the log of both for the search at
// the end.
class AccountsThroughIpc : public KeyringTest, public AccountServiceTest {
 protected:
  static void SetUpTestSuite() {
    KeyringTest::SetUpTestSuite();
    AccountServiceTest::SetUpTestSuite();
  }
  // Both bases have to be set up by hand, since gtest calls just this override.
  void SetUp() override {
    KeyringTest::SetUp();
    AccountServiceTest::SetUp();
  }

  // The reply lines of one process, its standard error kept for the checks.
  std::vector<Json> run_calls(const std::vector<Json>& calls) {
    std::string input;
    // dump() without an indent escapes line breaks inside strings, so a call stays on one line.
    for (const Json& c : calls) input += c.dump() + "\n";
    RunOptions options;
    options.env = bus_->environment();
    options.env.insert(options.env.end(), {{"HOME", home_.path().string()},
                                           {"KALVEX_LOG", "trace"},
                                           {"KALVEX_API_BASE_URL", fake_->base_url()},
                                           {"KALVEX_API_CA_FILE", fake_->ca_file().string()}});
    options.input = to_bytes(input);
    // The limit covers the whole batch, not a single call.
    options.timeout = std::chrono::seconds(60);
    const auto result = run(kTool, {}, options);
    EXPECT_TRUE(result) << result.error();
    // ASSERT cannot be used in a function that returns a value, so a failed start returns an empty
    // list and the size check of the caller stops the test.
    if (!result) return {};
    EXPECT_EQ(result->status.code, 0) << result->err;
    // Appended, not assigned, so the secrets are looked for in the log of both processes.
    stderr_ += result->err;
    std::vector<Json> out;
    std::istringstream lines(result->out);
    for (std::string line; std::getline(lines, line);) {
      Json parsed = Json::parse(line);
      // Events are left out, so the reply at index i belongs to call i.
      if (!parsed.contains("event")) out.push_back(std::move(parsed));
    }
    EXPECT_EQ(out.size(), calls.size()) << result->out;
    return out;
  }
  static Json call(std::string_view cmd, Json args = Json::object()) {
    return Json{{"cmd", cmd}, {"args", std::move(args)}};
  }

  TempDir home_{"ipc-accounts"};
  std::string stderr_;
};

TEST_F(AccountsThroughIpc, ARememberedLoginOutlivesTheProcessAndNoSecretIsWritten) {
  fake_->seed({{"users", {{{"email", "ipc@example.com"}, {"password", kPassword}}}}});
  // The order matters: saved_accounts comes after the login with rememberMe, which puts the
  // account on the list. The last call has no password argument and still gets a reply, so five
  // calls give five lines.
  const auto first = run_calls(
      {call("session_status"),
       call("auth_login",
            {{"email", "ipc@example.com"}, {"password", "yanlis"}, {"rememberDevice", false}}),
       call("auth_login", {{"email", "ipc@example.com"},
                           {"password", kPassword},
                           {"rememberMe", true},
                           {"rememberDevice", false}}),
       call("saved_accounts"), call("auth_login", {{"email", "x"}})});
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0]["ok"]["logged_in"], false);
  EXPECT_EQ(first[1]["err"], "Giriş bilgileri doğrulanamadı.");
  EXPECT_EQ(first[2]["ok"]["kind"], "authenticated");
  EXPECT_EQ(first[3]["ok"][0]["id"], "ipc@example.com");
  EXPECT_TRUE(first[4].contains("err"));  // the dispatcher's missing-argument text

  // A null accountId names no account, and the remembered one is restored. The list is read after
  // the logout to show that logging out also drops the saved account.
  const auto second = run_calls({call("restore_session", {{"accountId", nullptr}}),
                                 call("auth_logout"), call("saved_accounts")});
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0]["ok"]["logged_in"], true) << second[0].dump();
  EXPECT_TRUE(second[1]["ok"].is_null());
  EXPECT_TRUE(second[2]["ok"].empty());

  std::vector<std::string> secrets{std::string(kPassword)};
  const json::Value tokens = fake_->tokens();
  for (const char* kind : {"refresh", "access"}) {
    // The tokens are the keys of the service's maps, so the key is the secret and the entry is not
    // needed.
    for (const auto& [token, entry] : tokens[kind].items()) secrets.push_back(token);
  }
  // Guards against a search for too little: the password and at least four tokens, for instance a
  // refresh and an access token from both the login and the restore.
  ASSERT_GE(secrets.size(), 5u);
  std::string written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    if (entry.is_regular_file()) written += as_text(file::read_all(entry.path()).value());
  }
  // Shows that the log was really written; on an empty log the searches below would pass without
  // proving anything.
  EXPECT_NE(stderr_.find("command answered"), std::string::npos) << stderr_;
  for (const std::string& secret : secrets) {
    EXPECT_EQ(stderr_.find(secret), std::string::npos) << "stderr holds " << secret;
    EXPECT_EQ(written.find(secret), std::string::npos) << "data directory holds " << secret;
  }
}

}  // namespace
}  // namespace kalvex::testing

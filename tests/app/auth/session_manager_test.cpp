/*
 * Runs the session manager against the fake account service and a real keyring, to see what
 * becomes of tokens when refreshes overlap, end late, fail or follow an account switch. Tests seed
 * a user, log in, steer the service with forced answers or expired tokens, and then compare the
 * manager's state, the keychain entries and the requests the service received. A forced answer has
 * to be queued before the call it is meant for. One test swaps in a token store that refuses
 * writes, and the last one searches the log and the data directory for secrets.
 */
#include "app/auth/session_manager.hpp"

#include <latch>
#include <thread>

#include "app/commands/auth/auth_commands.hpp"
#include "app/commands/session/session_commands.hpp"
#include "base/file.hpp"
#include "tests/app/auth/session_fixture.hpp"
#include "tests/support/captured_log.hpp"

namespace kalvex::auth {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPassword = "Dogru-Sifre-1";

using SessionManagerFlows = SignedInFlows;

TEST_F(SessionManagerFlows, EightCallersOnAnExpiredTokenShareOneRefresh) {
  seed({{"email", "ali@example.com"}, {"password", kPassword}});
  ASSERT_TRUE(manager_->login("ali@example.com", secret_of(kPassword), true, false));
  const auto generation = manager_->generation();
  fake_->expire_tokens();
  fake_->force({{"path", "/api/v2/auth/refresh"}, {"delay_ms", 300}});  // let them all pile up

  // Releases all eight threads together, so that they meet the expired token at the same time
  // instead of one after another.
  std::latch start(8);
  // Sized up front, so each thread writes only its own slot and needs no lock; the slots are read
  // after the joins.
  std::vector<Result<Profile>> results(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = manager_->with_fresh_token<Profile>(
          [&](const SecretBuffer& token) { return manager_->client().me(token); });
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_TRUE(r.has_value()) << diagnostic(r.error());
  EXPECT_EQ(fake_->count("/api/v2/auth/refresh"), 1);
  // The generation counts token changes, not callers: one shared refresh raises it by 1, not by 8.
  EXPECT_EQ(manager_->generation(), generation + 1);
  // The refresh brings a new refresh token, and the keychain must hold that one, or the next
  // restore would present an old one.
  EXPECT_EQ(stored("ali@example.com"), fake_->newest_refresh_token("ali@example.com"));
}

// A logout wins over a refresh already under way: the late answer must not bring back the session
// or its keychain entry.
TEST_F(SessionManagerFlows, ARefreshThatEndsAfterALogoutStoresNothing) {
  seed({{"email", "ali@example.com"}, {"password", kPassword}});
  ASSERT_TRUE(manager_->login("ali@example.com", secret_of(kPassword), true, false));
  fake_->force({{"path", "/api/v2/auth/refresh"}, {"delay_ms", 1500}});
  const int refreshes = fake_->count("/api/v2/auth/refresh");
  // Starts with a value, so the empty result expected below can only come from the refresh itself.
  std::optional<SecretBuffer> refreshed = secret_of("unset");
  std::thread refresher([&] { refreshed = manager_->refresh_access_token(); });
  // Without this wait the logout could run before the refresh was sent, and the test would prove
  // nothing. The result is only asserted after the join, because leaving the test with a running
  // std::thread would end the process.
  const bool sent = fake_->wait_for_count("/api/v2/auth/refresh", refreshes + 1, 10s);
  manager_->logout();
  refresher.join();
  ASSERT_TRUE(sent) << "the refresh never reached the service before the logout";
  EXPECT_FALSE(refreshed.has_value());
  EXPECT_FALSE(manager_->access_token().has_value());
  EXPECT_EQ(stored("ali@example.com"), "<none>");
}

TEST_F(SessionManagerFlows, ACallerWhoSawAnotherAccountGetsNoTokenAfterASwitch) {
  seed({{"email", "b@example.com"}, {"password", kPassword}});
  seed({{"email", "a@example.com"}, {"password", kPassword}});
  ASSERT_TRUE(manager_->login("b@example.com", secret_of(kPassword), true, false));
  const auto seen = manager_->access_token_with_generation().value();
  manager_->logout();
  ASSERT_TRUE(manager_->login("a@example.com", secret_of(kPassword), true, false));
  // Clears the requests of both logins, so an empty list afterwards shows that the refusal was
  // decided without the service.
  fake_->peer().clear_requests();
  EXPECT_FALSE(manager_->refresh_access_token_seen(seen.generation, seen.account).has_value());
  EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(SessionManagerFlows, RestoreKeepsTheLoginUnlessTheServiceRefusesTheToken) {
  seed({{"email", "ali@example.com"}, {"password", kPassword}});
  struct Case {
    json::Value forced;  // the refresh's answer
    std::string hint;
    bool kept;
  };
  // Only the 401 costs the stored login. A dropped connection, 503, 429 and even a 200 whose JSON
  // has trailing text say nothing about the token, so they count as "network" and keep it.
  const Case cases[] = {
      {{{"drop", true}}, "network", true},
      {{{"status", 503}, {"body", "<html>bakım</html>"}}, "network", true},
      {{{"status", 429}, {"body", ""}}, "network", true},
      {{{"status", 200}, {"body", R"({"access_token":"a"} x)"}}, "network", true},
      {{{"status", 401}, {"body", ""}}, "expired", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forced.dump());
    // Each row logs in anew, so no row depends on what the one before left in the keychain.
    manager_ = new_manager();
    ASSERT_TRUE(manager_->login("ali@example.com", secret_of(kPassword), true, false));
    const std::string token = stored("ali@example.com");
    // This second manager has no session in memory, so the restore has to go through the stored
    // token and meet the forced answer.
    manager_ = new_manager();
    json::Value forced = c.forced;
    forced["path"] = "/api/v2/auth/refresh";
    fake_->force(forced);
    EXPECT_EQ(manager_->restore_session(std::nullopt), SessionState::logged_out_with_hint(c.hint));
    EXPECT_EQ(stored("ali@example.com"), c.kept ? token : "<none>");
    EXPECT_EQ(accounts::is_saved("ali@example.com"), c.kept);
  }
}

TEST_F(SessionManagerFlows, ALegacyDefaultTokenMovesToTheAccount) {
  seed({{"email", "Eski@Example.com"}, {"password", kPassword}});
  // Without remember-me the login stores no token of its own, but the service has issued one that
  // can be planted under the old "default" key.
  ASSERT_TRUE(manager_->login("eski@example.com", secret_of(kPassword), false, false));
  store("default", fake_->newest_refresh_token("eski@example.com"));
  manager_ = new_manager();
  // A blank account name counts as none given, which lets the restore fall back to the "default"
  // entry.
  EXPECT_EQ(manager_->restore_session(" \t").logged_in, true);
  EXPECT_EQ(stored("default"), "<none>");
  EXPECT_EQ(stored("eski@example.com"), fake_->newest_refresh_token("eski@example.com"));
  EXPECT_EQ(accounts::load().front().email, "Eski@Example.com");

  // Without any saved account or legacy entry nothing is asked.
  manager_->logout();
  fake_->peer().clear_requests();
  EXPECT_EQ(new_manager()->restore_session(std::nullopt), SessionState::logged_out());
  EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(SessionManagerFlows, ForgettingTheSignedInAccountKeepsTheSessionAndTheDevice) {
  seed({{"email", "ali@example.com"}, {"password", kPassword}});
  ASSERT_TRUE(manager_->login("ali@example.com", secret_of(kPassword), true, false));
  // Put in by hand, because this login did not ask to remember the device.
  store("ali@example.com::device", "device-1");
  manager_->forget_account("ali@example.com");
  EXPECT_EQ(stored("ali@example.com"), "<none>");
  EXPECT_FALSE(accounts::is_saved("ali@example.com"));
  EXPECT_TRUE(manager_->session_status().logged_in);
  EXPECT_EQ(stored("ali@example.com::device"), "device-1");

  // Logout without a refresh token revokes the device with the access token.
  manager_->logout();
  EXPECT_EQ(fake_->requests().back().path, "/api/v2/auth/device/revoke");
  EXPECT_EQ(stored("ali@example.com::device"), "<none>");
}

// A keychain that refuses every write.
class RefusingStore final : public TokenStore {
 public:
  // Reports an empty store rather than an error, so it is the write that makes a remember-me login
  // fail.
  std::expected<std::optional<SecretBuffer>, std::string> load_refresh(
      std::string_view) const override {
    return std::nullopt;
  }
  std::expected<void, std::string> store_refresh(std::string_view,
                                                 const SecretBuffer&) const override {
    return std::unexpected("no secrets service");
  }
  std::expected<void, std::string> delete_refresh(std::string_view) const override {
    return std::unexpected("no secrets service");
  }
};

TEST_F(SessionManagerFlows, ARememberMeLoginTheKeychainRefusesSetsNoSession) {
  seed({{"email", "ali@example.com"}, {"password", kPassword}});
  http::Options options;
  options.extra_ca_file = fake_->ca_file();
  // Built by hand because new_manager offers no way to replace the token store; the client needs
  // the fake's CA file to accept its certificate.
  SessionManager manager(std::make_unique<HttpAuthClient>(
                             fake_->base_url(), std::make_shared<const http::Client>(
                                                    http::Client::create(options).value())),
                         std::make_unique<RefusingStore>());
  const auto refused =
      commands::auth::auth_login(manager, "ali@example.com", secret_of(kPassword), true, false);
  EXPECT_EQ(refused.error(),
            "Oturum bu cihazın anahtar zincirinde saklanamadı. 'Beni hatırla' seçeneği olmadan "
            "giriş yapabilirsiniz.");
  EXPECT_FALSE(manager.session_status().logged_in);
  // The refused login must leave no half-finished state: neither a session nor a saved account
  // without a token behind it.
  EXPECT_FALSE(std::filesystem::exists(accounts_file()));
  EXPECT_TRUE(
      commands::auth::auth_login(manager, "ali@example.com", secret_of(kPassword), false, false));
  // The store has nothing to load, so this answer can only come from the session already in
  // memory.
  EXPECT_EQ(commands::session::restore_session(manager, std::nullopt)["logged_in"], true);
  // Deleting fails in this store too, yet the logout still answers with null.
  EXPECT_TRUE(commands::auth::auth_logout(manager).is_null());
}

// Every event at trace, with its fields, as the log writers would see it.
class FieldLog : public log::Sink {
 public:
  // Events may arrive from several threads, so writing and reading the text share one lock.
  void write(const log::Record& r) override {
    std::lock_guard lock(mutex_);
    text_ += std::string(r.message) + log::format_fields(r.fields) + "\n";
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// Takes the session through login, second factor, a failed and a good refresh, restore and logout
// with everything logged, then looks for every secret used on the way.
TEST_F(SessionManagerFlows, NoSecretReachesTheLogOrTheDataDirectory) {
  auto sink = std::make_shared<FieldLog>();
  log::install(log::Filter::at(log::Level::Trace), {sink});
  seed({{"email", "gizli@example.com"}, {"password", kPassword}, {"mfa", true}});
  const auto first = manager_->login("gizli@example.com", secret_of(kPassword), true, true);
  // Refers into first, which therefore has to live until the challenge token is collected below.
  const auto& challenge = std::get<Challenge>(first.value());
  const std::string code = fake_->last_code();
  ASSERT_TRUE(
      manager_->verify_mfa(challenge.challenge_token, AuthMethod::PhoneOtp, secret_of(code)));
  fake_->expire_tokens();
  // Meant for the first refresh only: it fails and logs its error path, and the second one
  // succeeds.
  fake_->force({{"path", "/api/v2/auth/refresh"}, {"status", 500}, {"body", "x"}});
  (void)manager_->refresh_access_token();
  ASSERT_TRUE(manager_->refresh_access_token().has_value());
  manager_ = new_manager();
  ASSERT_TRUE(manager_->restore_session(std::nullopt).logged_in);
  manager_->logout();
  log::uninstall();

  std::vector<std::string> secrets{std::string(kPassword), code,
                                   std::string(challenge.challenge_token.view())};
  // Read at the end, so tokens issued by the later refresh and restore are searched for as well.
  const json::Value tokens = fake_->tokens();
  for (const char* kind : {"refresh", "access", "devices"}) {
    for (const auto& [token, entry] : tokens[kind].items()) secrets.push_back(token);
  }
  std::string written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    if (entry.is_regular_file()) written += as_text(file::read_all(entry.path()).value());
  }
  // An empty log would pass the search below without proving anything.
  EXPECT_FALSE(sink->text().empty());
  for (const std::string& secret : secrets) {
    EXPECT_EQ(sink->text().find(secret), std::string::npos) << "log holds " << secret;
    EXPECT_EQ(written.find(secret), std::string::npos) << "data directory holds " << secret;
  }
}

}  // namespace
}  // namespace kalvex::auth

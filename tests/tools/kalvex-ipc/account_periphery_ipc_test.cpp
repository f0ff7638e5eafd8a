// The security and organisation commands tried as a new user would, through
// a running kalvex-ipc against the fake account service and gnome-keyring.
#include <gtest/gtest.h>

#include "app/build_settings/build_settings.hpp"
#include "platform/keychain/keychain.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/kalvex-ipc/ipc_process.hpp"

namespace kalvex::testing {
namespace {

using Json = IpcProcess::Json;

constexpr std::string_view kPassword = "Gizli-Parola-42";
// The same text answers a missing step-up token and a spent one, so the test compares both
// refusals with it.
constexpr std::string_view kStepUpNeeded = "Süreyi uzatmak için doğrulama kodu gerekir.";

// Joins a keyring bus and the fake account service in one fixture. Processes from started() share
// the bus, HOME and service of the test, so what one stores the next one finds. That is why a test
// that wants a second computer has to take the stored device out of the keyring by hand.
class AccountPeripheryThroughIpc : public KeyringTest, public AccountServiceTest {
 protected:
  // Both bases offer this name, so without a version here gtest's lookup of it would be ambiguous.
  static void SetUpTestSuite() {
    KeyringTest::SetUpTestSuite();
    AccountServiceTest::SetUpTestSuite();
  }
  // gtest calls a single SetUp, so this one has to run both; started() needs the bus of the one
  // and the fake service of the other.
  void SetUp() override {
    KeyringTest::SetUp();
    AccountServiceTest::SetUp();
  }

  std::unique_ptr<IpcProcess> started() const {
    IpcProcess::Env env = bus_->environment();
    // The service address and its CA file go together: the process has to reach the fake and also
    // accept its certificate.
    env.insert(env.end(), {{"HOME", home_.path().string()},
                           {"KALVEX_API_BASE_URL", fake_->base_url()},
                           {"KALVEX_API_CA_FILE", fake_->ca_file().string()}});
    return std::make_unique<IpcProcess>(std::move(env));
  }
  // One call and its answer: {"ok": ...} or {"err": ...}.
  static Json ask(IpcProcess& app, std::string_view cmd, Json args = Json::object()) {
    app.send(Json{{"cmd", cmd}, {"args", std::move(args)}});
    // Lines that come before the answer are read and dropped, since the answer is the last line
    // read.
    const auto lines = app.read_until(
        [](const Json& line) { return line.contains("ok") || line.contains("err"); });
    // back() on an empty vector is undefined, so no line at all becomes a null Json.
    return lines.empty() ? Json() : lines.back();
  }
  // Signs in with the second factor, remembering the device.
  void sign_in(IpcProcess& app, std::string_view email) const {
    const Json login = ask(app, "auth_login",
                           {{"email", email},
                            {"password", kPassword},
                            {"rememberMe", true},
                            {"rememberDevice", true}});
    // A failed ASSERT leaves sign_in, not the test that called it. Users seeded without mfa would
    // stop here.
    ASSERT_EQ(login["ok"]["kind"], "mfa_required") << login.dump();
    // The code is read from the fake after auth_login, as that call starts the challenge the code
    // belongs to.
    const Json verified = ask(app, "auth_verify_mfa",
                              {{"challengeToken", login["ok"]["challenge_token"]},
                               {"method", "phone_otp"},
                               {"code", fake_->last_code()}});
    ASSERT_EQ(verified["ok"]["logged_in"], true) << verified.dump();
  }

  TempDir home_{"ipc-periphery"};
};

TEST_F(AccountPeripheryThroughIpc, TheSessionLengthWithAStepUpAndForgettingThisComputer) {
  fake_->seed(
      {{"users", {{{"email", "ayse@example.com"}, {"password", kPassword}, {"mfa", true}}}}});
  // Another computer of the same account stays trusted throughout.
  {
    // This process has to end its work before the keyring entry is removed below; its sign-in is
    // what puts the first device on the service's list.
    auto other = started();
    sign_in(*other, "ayse@example.com");
    other->finish();
  }
  const json::Value devices_before = fake_->tokens()["devices"];
  ASSERT_EQ(devices_before.size(), 1u);
  // The service keys its devices by an identifier, kept here to tell the two devices apart at the
  // end.
  const std::string other_device = devices_before.begin().key();
  // HOME and keyring are shared, so without this removal the second sign-in would come from the
  // first computer again, and the two devices asserted at the end would not exist.
  keychain::Keychain(std::string(build_settings::kBundleId), "test")
      .remove("ayse@example.com::device")
      .value();

  auto app = started();
  sign_in(*app, "ayse@example.com");
  EXPECT_EQ(ask(*app, "security_device_status")["ok"]["trusted"], true);
  EXPECT_EQ(ask(*app, "security_prefs_set", {{"days", 30}})["err"], kStepUpNeeded);
  // The init call has to come before the verify calls, which need the code it causes to be issued.
  EXPECT_EQ(ask(*app, "security_step_up_init", {{"method", "phone_otp"}})["ok"]["masked_phone"],
            "+905*******67");
  // A wrong code does not use up the challenge: the right code is accepted straight afterwards.
  EXPECT_EQ(
      ask(*app, "security_step_up_verify", {{"method", "phone_otp"}, {"code", "000000"}})["err"],
      "Doğrulama kodu geçersiz veya süresi dolmuş.");
  const Json token =
      ask(*app, "security_step_up_verify",
          {{"method", "phone_otp"}, {"code", fake_->last_code()}})["ok"]["step_up_token"];
  ASSERT_TRUE(token.is_string());
  // This success spends the token, which the next call relies on.
  EXPECT_EQ(ask(*app, "security_prefs_set", {{"days", 30}, {"stepUpToken", token}})["ok"],
            (Json{{"desktop_session_days", 30}, {"trusted_device", nullptr}}));
  // The token that allowed 30 days is refused for 90, so one step-up covers one change. The
  // setting stays at 30.
  EXPECT_EQ(ask(*app, "security_prefs_set", {{"days", 90}, {"stepUpToken", token}})["err"],
            kStepUpNeeded);
  // Going from 30 down to 7 needs no token; the step-up guards a longer session, not a shorter
  // one.
  EXPECT_EQ(ask(*app, "security_prefs_set", {{"days", 7}})["ok"]["desktop_session_days"], 7);

  EXPECT_TRUE(ask(*app, "security_device_forget")["ok"].is_null());
  EXPECT_EQ(ask(*app, "security_device_status")["ok"],
            (Json{{"trusted", false}, {"expires_at", nullptr}, {"device_id", nullptr}}));
  app->finish();
  const json::Value devices = fake_->tokens()["devices"];
  // Forgetting revokes the device but keeps its entry, so both are still listed.
  ASSERT_EQ(devices.size(), 2u);
  for (const auto& [device, entry] : devices.items()) {
    // The expected value is true for the device just forgotten and false for the other computer,
    // so revoking too much fails as well as revoking too little.
    EXPECT_EQ(entry["revoked"], device != other_device) << device;
  }
}

TEST_F(AccountPeripheryThroughIpc, OrganisationsAsOwnerAdminAndMember) {
  // The second factor is on for these users because sign_in expects to be asked for it.
  const auto user = [](std::string_view email) {
    return json::Value{{"email", email}, {"password", kPassword}, {"mfa", true}};
  };
  const auto member = [](std::string_view email, std::string_view role) {
    return json::Value{{"email", email}, {"role", role}};
  };
  // The owner belongs to both organisations and the other two users to org-1 alone, which gives
  // the counts and the list index used below.
  fake_->seed({{"users",
                {user("sahip@example.com"), user("yonetici@example.com"), user("uye@example.com")}},
               {"orgs",
                {{{"id", "org-1"},
                  {"name", "Kaya Hukuk"},
                  {"members",
                   {member("sahip@example.com", "OWNER"), member("yonetici@example.com", "ADMIN"),
                    member("uye@example.com", "MEMBER")}}},
                 {{"id", "org-2"},
                  {"name", "Kaya Danışmanlık"},
                  {"members", {member("sahip@example.com", "OWNER")}}}}}});

  auto owner = started();
  sign_in(*owner, "sahip@example.com");
  EXPECT_EQ(ask(*owner, "org_list")["ok"].size(), 2u);
  EXPECT_EQ(ask(*owner, "org_members", {{"orgId", "org-1"}})["ok"].size(), 3u);
  const Json invite =
      ask(*owner, "org_invite_create",
          {{"orgId", "org-1"}, {"email", "yeni@example.com"}, {"acknowledged", true}});
  // The id is needed for the revoke call, so the test stops here without one.
  ASSERT_TRUE(invite["ok"]["id"].is_string()) << invite.dump();
  EXPECT_EQ(ask(*owner, "org_invites", {{"orgId", "org-1"}})["ok"].size(), 1u);
  EXPECT_TRUE(
      ask(*owner, "org_invite_revoke", {{"orgId", "org-1"}, {"inviteId", invite["ok"]["id"]}})["ok"]
          .is_null());
  // The list has gone from one invitation back to none, so a revoked one is no longer shown.
  EXPECT_TRUE(ask(*owner, "org_invites", {{"orgId", "org-1"}})["ok"].empty());
  owner->finish();

  auto admin = started();
  sign_in(*admin, "yonetici@example.com");
  // Index 0 is enough, as this user has a single organisation.
  EXPECT_EQ(ask(*admin, "org_list")["ok"][0]["role"], "ADMIN");
  EXPECT_TRUE(ask(*admin, "org_invites", {{"orgId", "org-1"}}).contains("ok"));
  admin->finish();

  auto plain = started();
  sign_in(*plain, "uye@example.com");
  // This error is an object with a text and a code, unlike the plain strings of the security
  // commands.
  EXPECT_EQ(ask(*plain, "org_invites", {{"orgId", "org-1"}})["err"],
            (Json{{"message_tr", "Bu işlem için organizasyon yöneticisi olmalısınız."},
                  {"code", "FORBIDDEN"}}));
  plain->finish();
}

}  // namespace
}  // namespace kalvex::testing

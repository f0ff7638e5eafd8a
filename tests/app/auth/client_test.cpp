/*
 * Runs the account client against a local fake of the account service and checks both directions:
 * what the client sends, and what it makes of each answer. Most checks are table rows that force
 * one status and body on the fake, make one call and compare the resulting error. Other tests read
 * the requests the fake recorded, in call order, or turn a forced reply into a record and compare
 * its JSON. The last test covers failures below HTTP, which all end as the same error kind.
 */
#include "app/auth/client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>

#include "tests/support/account_service.hpp"

namespace kalvex::auth {
namespace {

using enum AuthErrorKind;

// Builds clients for the fake that the base class provides as fake_. Each test makes its own
// client, so a test can vary the address, the trusted certificates or the time limit without
// touching the others.
class AccountClient : public testing::AccountServiceTest {
 protected:
  // An empty `base_url` stands for the fake's own address. Passing false for `trust_fake` leaves
  // its certificate authority out, so the TLS connection is refused; `limit` bounds the whole
  // exchange, not just the connect.
  HttpAuthClient client(std::string base_url = "", bool trust_fake = true,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    http::Options options;
    // SendsTheExactBodiesHeadersAndUserAgent compares this text literally, so the two must change
    // together.
    options.user_agent = "kalvex-vivu-vevar/0.3.2";
    options.total_timeout = limit;
    if (trust_fake) options.extra_ca_file = fake_->ca_file();
    return HttpAuthClient(
        base_url.empty() ? fake_->base_url() : base_url,
        std::make_shared<const http::Client>(http::Client::create(options).value()));
  }
  // Takes the real URL path, not a name from calls(): the two security-preferences names have to
  // be given as their shared path here.
  void force(std::string_view path, int status, std::string_view body) {
    fake_->force({{"path", path}, {"status", status}, {"body", body}});
  }
  std::string body_of(std::size_t index) {
    const auto requests = fake_->requests();
    if (requests.size() <= index) return "<no request>";
    return std::string(as_text(requests[index].body));
  }
};

// Each call with dummy arguments; none when it succeeded.
std::map<std::string, std::function<std::optional<AuthError>(HttpAuthClient&)>> calls() {
  // Brings the different result types down to one: the value of a success is dropped, so the
  // tables only tell success from a particular error. Values are checked in the tests that compare
  // records.
  const auto error_of = [](const auto& result) -> std::optional<AuthError> {
    if (result) return std::nullopt;
    return result.error();
  };
  // Static, so the returned lambdas can use it without capturing it and it is still there after
  // this function returns. It serves as password, token and code alike, since the tables look only
  // at the answer.
  static const SecretBuffer token = secret_of("token-1");
  // Keys are the URL paths where one call owns the path. The two security-preferences calls differ
  // only in HTTP method, so they get names of their own, which path_of() turns back into the path.
  return {
      {"/api/v2/auth/login",
       [=](HttpAuthClient& c) { return error_of(c.login("a@b.c", token, nullptr, false)); }},
      {"/api/v2/auth/register",
       [=](HttpAuthClient& c) {
         return error_of(c.register_account({"a@b.c", secret_of("pw"), "A", "B", "+90"}));
       }},
      {"/api/v2/auth/register/change-phone",
       [=](HttpAuthClient& c) { return error_of(c.change_register_phone(token, "+90555")); }},
      {"/api/v2/setup/complete",
       [=](HttpAuthClient& c) { return error_of(c.complete_setup(token)); }},
      {"/api/v2/auth/2fa/verify",
       [=](HttpAuthClient& c) { return error_of(c.verify_2fa(token, AuthMethod::Totp, token)); }},
      {"/api/v2/auth/2fa/init",
       [=](HttpAuthClient& c) { return error_of(c.resend_otp(token, AuthMethod::PhoneOtp)); }},
      {"/api/v2/auth/refresh", [=](HttpAuthClient& c) { return error_of(c.refresh(token)); }},
      {"/api/v2/auth/me", [=](HttpAuthClient& c) { return error_of(c.me(token)); }},
      {"/api/v2/users/me/preferences",
       [=](HttpAuthClient& c) { return error_of(c.set_marketing_consent(token, true)); }},
      {"/api/v2/auth/device/revoke",
       [=](HttpAuthClient& c) { return error_of(c.device_revoke(token, token)); }},
      {"/api/v2/auth/logout",
       [=](HttpAuthClient& c) { return error_of(c.logout(token, nullptr)); }},
      {"/api/v2/auth/step-up/init",
       [=](HttpAuthClient& c) { return error_of(c.step_up_init(token, "phone_otp")); }},
      {"/api/v2/auth/step-up/verify",
       [=](HttpAuthClient& c) { return error_of(c.step_up_verify(token, "phone_otp", token)); }},
      {"/api/v2/auth/device/status",
       [=](HttpAuthClient& c) { return error_of(c.device_status(token, token)); }},
      {"security-preferences GET",
       [=](HttpAuthClient& c) { return error_of(c.security_prefs_get(token)); }},
      {"security-preferences PATCH",
       [=](HttpAuthClient& c) { return error_of(c.security_prefs_set(token, 30, nullptr)); }},
  };
}

// The fake's path of a call named in calls().
std::string path_of(const std::string& name) {
  // Both names map to one path, so a row forces the same answer whether the call reads or changes
  // the preferences.
  return name.starts_with("security-preferences") ? "/api/v2/auth/security-preferences" : name;
}

// One table row: the answer the fake is told to give and the error the client should make of it.
// `status` is what goes over the wire; the expected error may carry another one, as when a 404
// with UNKNOWN_METHOD becomes http(400).
struct Case {
  std::string call;  // a key of calls()
  int status;
  std::string body;
  std::optional<AuthError> expected;  // none: success
};

// An error that tells the user to wait. `seconds` is the reply's retry_after_seconds, or none when
// the reply did not say, which is different from a wait of zero.
AuthError wait(AuthErrorKind kind, std::optional<std::uint64_t> seconds) {
  AuthError e = AuthError::of(kind);
  e.retry_after_seconds = seconds;
  return e;
}
// The message is the reply's own "message" text, empty when it sent none: PASSWORD_TOO_SHORT alone
// expects weak(""), while the reply with "Daha uzun" expects that text.
AuthError weak(std::string message) { return {WeakPassword, 0, std::nullopt, std::move(message)}; }

// Each case's answer forced on the fake, then its call made once.
void expect_results(HttpAuthClient& api, const testing::AccountService& fake,
                    std::span<const Case> cases) {
  // Built once for all rows. The lookup below uses at(), so a mistyped call name throws and fails
  // the test instead of adding an empty function.
  auto table = calls();
  for (const Case& c : cases) {
    // The rows share the checks below, so a failure would not tell which row it came from without
    // this.
    SCOPED_TRACE(c.call + " " + std::to_string(c.status) + " " + c.body);
    fake.force({{"path", path_of(c.call)}, {"status", c.status}, {"body", c.body}});
    const auto got = table.at(c.call)(api);
    // Fatal on purpose: the comparison below reads `c.expected`, which is empty for a success row.
    // A mismatch here ends this function, so the rows after it are not run, but the calling test
    // goes on.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? diagnostic(*got) : "success");
    if (got) {
      // Errors are compared as diagnostic text, so a mismatch prints readably; two errors that
      // give the same text count as equal.
      EXPECT_EQ(diagnostic(*got), diagnostic(*c.expected));
    }
  }
}

// The same status means different things to different calls, so each call has its own rows. An
// empty 401 is an expired session for setup, refresh, me and the preferences, a failed
// verification for 2fa/verify, and a plain http(401) for register and logout. A 200 is not enough
// either: a body that lacks a required field, repeats a known one or has text after the JSON is
// malformed, while unknown fields are ignored.
TEST_F(AccountClient, EveryStatusAndBodyGivesItsResult) {
  // Half a token pair counts as no tokens: an access token without its refresh token, or the
  // reverse, gives this message. A body that cannot be read as a login reply at all gives "login
  // body" instead.
  const std::string neither = "login response had neither challenge_token nor access_token";
  // Changing the phone expects this same message, because its reply has the choice of fields a
  // registration has; only its unreadable body is named separately.
  const std::string register_neither =
      "register response had neither challenge_token nor access_token";
  // When a reply has both "code" and "error", "code" decides. A 409 with error
  // PHONE_ALREADY_VERIFIED and code X therefore stays http(409), and a 429 with error
  // SMS_RATE_LIMIT and code X falls back to what an empty 429 means for that call. In the rows for
  // me, a blank email, "Default" and one containing "::device" are refused, which matches the ids
  // that the saved accounts skip; is_admin and isAdmin are one field, so giving both is a repeat.
  const Case cases[] = {
      {"/api/v2/auth/login", 401, R"({"error":"SESSION_EXPIRED"})", AuthError::http(401)},
      {"/api/v2/auth/login", 200, R"({"access_token":"a"})", AuthError::malformed(neither)},
      {"/api/v2/auth/login", 200, R"({"refresh_token":"r"})", AuthError::malformed(neither)},
      {"/api/v2/auth/login", 200, "<html>maintenance</html>", AuthError::malformed("login body")},
      {"/api/v2/auth/login", 200, R"({"access_token":"a","access_token":"b","refresh_token":"r"})",
       AuthError::malformed("login body")},
      {"/api/v2/auth/login", 200, R"({"access_token":"a","refresh_token":"r"} trailing)",
       AuthError::malformed("login body")},
      {"/api/v2/auth/login", 200, R"({"access_token":"a","refresh_token":"r","methods":"x"})",
       AuthError::malformed("login body")},
      {"/api/v2/auth/login", 200, R"({"access_token":"a","refresh_token":"r","unknown":[1]})",
       std::nullopt},
      {"/api/v2/auth/2fa/verify", 401, R"({"error":"SESSION_EXPIRED"})",
       AuthError::of(VerificationFailed)},
      {"/api/v2/auth/2fa/verify", 400, "", AuthError::of(VerificationFailed)},
      {"/api/v2/auth/2fa/verify", 429, "", AuthError::of(VerificationFailed)},
      {"/api/v2/auth/2fa/verify", 410, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/2fa/verify", 423, "", AuthError::of(TooManyAttempts)},
      {"/api/v2/auth/2fa/verify", 200, R"({"access_token":"a"})",
       AuthError::malformed("2fa/verify body")},
      {"/api/v2/auth/2fa/init", 429, R"({"error":"SMS_RATE_LIMIT","retry_after_seconds":60})",
       AuthError::of(SmsRateLimited)},
      {"/api/v2/auth/2fa/init", 429, R"({"code":"RESEND_TOO_SOON","retry_after_seconds":42})",
       wait(ResendTooSoon, 42)},
      {"/api/v2/auth/2fa/init", 429, "", wait(ResendTooSoon, std::nullopt)},
      {"/api/v2/auth/2fa/init", 429, R"({"error":"SMS_RATE_LIMIT","code":"X"})",
       wait(ResendTooSoon, std::nullopt)},
      {"/api/v2/auth/2fa/init", 503, R"({"error":"SMS_RATE_LIMIT"})", AuthError::http(503)},
      {"/api/v2/auth/2fa/init", 200, "{}", std::nullopt},
      {"/api/v2/auth/2fa/init", 200, R"({"retry_after_seconds":-1})",
       AuthError::malformed("2fa/init body")},
      {"/api/v2/auth/register", 409, R"({"error":"PHONE_ALREADY_EXISTS"})",
       AuthError::of(PhoneTaken)},
      {"/api/v2/auth/register", 409, R"({"code":"PHONE_ALREADY_VERIFIED"})",
       AuthError::of(PhoneTaken)},
      {"/api/v2/auth/register", 409, R"({"error":"PHONE_ALREADY_VERIFIED","code":"X"})",
       AuthError::http(409)},
      {"/api/v2/auth/register", 400, R"({"code":"INVALID_PHONE"})", AuthError::of(InvalidPhone)},
      {"/api/v2/auth/register", 400, R"({"error":"EMAIL_ALREADY_EXISTS"})",
       AuthError::of(EmailTaken)},
      {"/api/v2/auth/register", 422, R"({"error":"PASSWORD_TOO_SHORT"})", weak("")},
      {"/api/v2/auth/register", 422, R"({"error":"PASSWORD_TOO_WEAK","message":"Daha uzun"})",
       weak("Daha uzun")},
      {"/api/v2/auth/register", 429, R"({"error":"RESEND_TOO_SOON","retry_after_seconds":9})",
       wait(ResendTooSoon, 9)},
      {"/api/v2/auth/register", 400, R"({"error":"INVALID_CHALLENGE_TOKEN"})",
       AuthError::of(SessionExpired)},
      {"/api/v2/auth/register", 429, "", AuthError::of(SmsRateLimited)},
      {"/api/v2/auth/register", 423, "", AuthError::of(TooManyAttempts)},
      {"/api/v2/auth/register", 403, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/register", 410, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/register", 401, "", AuthError::http(401)},
      {"/api/v2/auth/register", 500, "<html><body>Hata</body></html>", AuthError::http(500)},
      {"/api/v2/auth/register", 200, R"({"access_token":"a"})",
       AuthError::malformed(register_neither)},
      {"/api/v2/auth/register/change-phone", 200, R"({"refresh_token":"r"})",
       AuthError::malformed(register_neither)},
      {"/api/v2/auth/register/change-phone", 200, "[]", AuthError::malformed("change-phone body")},
      {"/api/v2/setup/complete", 401, "", AuthError::of(SessionExpired)},
      {"/api/v2/setup/complete", 409, R"({"error":"SESSION_EXPIRED"})", AuthError::http(409)},
      {"/api/v2/setup/complete", 200, "not json", AuthError::malformed("setup/complete body")},
      {"/api/v2/auth/refresh", 401, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/refresh", 403, R"({"error":"SESSION_EXPIRED"})", AuthError::http(403)},
      {"/api/v2/auth/refresh", 200, R"({"access_token":"a"})",
       AuthError::malformed("refresh body")},
      {"/api/v2/auth/refresh", 200, R"({"access_token":"a","refresh_token":null})",
       AuthError::malformed("refresh body")},
      {"/api/v2/auth/me", 401, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/me", 200, R"({"first_name":"A"})", AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":"  "})", AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":"Default"})", AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":"a::device@x"})", AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":null})", AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":"a@b.c","organizations":null})",
       AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200, R"({"email":"a@b.c","is_admin":true,"isAdmin":true})",
       AuthError::malformed("me body")},
      {"/api/v2/auth/me", 200,
       R"({"email":"a@b.c","first_name":null,"organizations":[{"id":"1"}]})", std::nullopt},
      {"/api/v2/users/me/preferences", 204, "", std::nullopt},
      {"/api/v2/users/me/preferences", 200, "<html>", std::nullopt},
      {"/api/v2/users/me/preferences", 401, "", AuthError::of(SessionExpired)},
      {"/api/v2/auth/device/revoke", 500, R"({"error":"SESSION_EXPIRED"})", AuthError::http(500)},
      {"/api/v2/auth/device/revoke", 200, R"({"revoked":"yes"})",
       AuthError::malformed("device/revoke body")},
      {"/api/v2/auth/logout", 401, "", AuthError::http(401)},
      {"/api/v2/auth/logout", 204, "", std::nullopt},
  };
  auto api = client();
  expect_results(api, *fake_, cases);
}

// First the error tables for preferences, step-up and device status, then three good replies
// compared as JSON. Codes are matched with their case: a 401 with "step_up_required" in lower case
// is unknown, so the status decides and the session counts as expired.
TEST_F(AccountClient, SecurityCallsMapEveryErrorRowAndRecord) {
  // These are keys of calls(), not paths; the preferences replies further down are therefore
  // forced by their full path.
  const std::string get = "security-preferences GET", patch = "security-preferences PATCH";
  const std::string init = "/api/v2/auth/step-up/init", verify = "/api/v2/auth/step-up/verify";
  const std::string status = "/api/v2/auth/device/status";
  // A missing trusted_device equals null, but one with only an id is malformed. Session days must
  // fit 32 bits unsigned: -1 and 4294967296, one past the largest value, are refused. In step-up
  // verification a known code without a kind of its own keeps the raw status: a 401 with REPLAY is
  // http(401), while a 401 with no body is an expired session.
  const Case cases[] = {
      // The preferences' codes win over any status; without one the status decides.
      {patch, 403, R"({"error":"STEP_UP_REQUIRED"})", AuthError::of(StepUpRequired)},
      {patch, 401, R"({"code":"STEP_UP_REQUIRED"})", AuthError::of(StepUpRequired)},
      {patch, 401, R"({"error":"STEP_UP_INVALID"})", AuthError::of(StepUpInvalid)},
      {patch, 400, R"({"error":"INVALID_SESSION_DAYS"})", AuthError::of(InvalidSessionDays)},
      {get, 401, "", AuthError::of(SessionExpired)},
      {get, 401, R"({"error":"step_up_required"})", AuthError::of(SessionExpired)},
      {get, 503, "<html>", AuthError::http(503)},
      {get, 200, R"({"desktop_session_days":7})", std::nullopt},
      {get, 200, R"({"desktop_session_days":7,"trusted_device":null})", std::nullopt},
      {get, 200, R"({"desktop_session_days":7,"trusted_device":{"id":"d"}})",
       AuthError::malformed("security-preferences GET body")},
      {get, 200, R"({"trusted_device":null})",
       AuthError::malformed("security-preferences GET body")},
      {get, 200, R"({"desktop_session_days":-1})",
       AuthError::malformed("security-preferences GET body")},
      {get, 200, R"({"desktop_session_days":4294967296})",
       AuthError::malformed("security-preferences GET body")},
      {patch, 200, R"({"desktop_session_days":7} x)",
       AuthError::malformed("security-preferences PATCH body")},
      // Step-up start: four fixed statuses, the wait, then the status rules.
      {init, 400, R"({"error":"PHONE_NOT_SET"})", AuthError::http(404)},
      {init, 404, R"({"error":"UNKNOWN_METHOD"})", AuthError::http(400)},
      {init, 400, R"({"error":"PASSKEY_PLANNED_PLAN_3"})", AuthError::http(501)},
      {init, 400, R"({"error":"WEBAUTHN_CONFIG_MISSING"})", AuthError::http(500)},
      {init, 429, R"({"error":"SMS_RATE_LIMIT","retry_after_seconds":42})",
       wait(StepUpResendTooSoon, 42)},
      {init, 429, R"({"code":"RESEND_TOO_SOON"})", wait(StepUpResendTooSoon, std::nullopt)},
      {init, 401, R"({"error":"OTHER"})", AuthError::of(SessionExpired)},
      {init, 418, "", AuthError::http(418)},
      {init, 200, R"({"masked_phone":"+90***67"})", AuthError::malformed("step-up/init body")},
      {init, 200, R"({"method":"phone_otp"})", std::nullopt},
      // Step-up verification: a rejected code is never an expired session.
      {verify, 401, R"({"error":"INVALID_CODE"})", AuthError::of(StepUpInvalid)},
      {verify, 400, R"({"error":"OTP_EXPIRED"})", AuthError::of(VerificationFailed)},
      {verify, 429, R"({"error":"TOO_MANY_ATTEMPTS"})", AuthError::of(TooManyAttempts)},
      {verify, 401, R"({"error":"VERIFICATION_FAILED"})", AuthError::http(401)},
      {verify, 401, R"({"error":"REPLAY"})", AuthError::http(401)},
      {verify, 400, R"({"error":"MISSING_PARAMS"})", AuthError::http(400)},
      {verify, 401, R"({"code":"UNKNOWN_METHOD"})", AuthError::http(401)},
      {verify, 403, R"({"error":"NO_TOTP_FACTOR"})", AuthError::http(403)},
      {verify, 401, "", AuthError::of(SessionExpired)},
      {verify, 410, "", AuthError::of(VerificationFailed)},
      {verify, 423, "", AuthError::of(TooManyAttempts)},
      {verify, 500, R"({"error":"invalid_code"})", AuthError::http(500)},
      {verify, 200, R"({"step_up_token":7})", AuthError::malformed("step-up/verify body")},
      // Device status reads no error body.
      {status, 500, R"({"error":"STEP_UP_REQUIRED"})", AuthError::http(500)},
      {status, 401, R"({"error":"VERIFICATION_FAILED"})", AuthError::of(SessionExpired)},
      {status, 200, R"({"expires_at":null})", AuthError::malformed("device/status body")},
      {status, 200, R"({"trusted":false,"device_id":3})",
       AuthError::malformed("device/status body")},
      {status, 200, R"({"trusted":true,"trusted":false})",
       AuthError::malformed("device/status body")},
  };
  auto api = client();
  expect_results(api, *fake_, cases);

  // The reply has its fields in another order and two unknown ones. The JSON expected below has
  // the days first, the id before the expiry, and neither "x" nor "other".
  force("/api/v2/auth/security-preferences", 200,
        R"({"trusted_device":{"expires_at":"2027-01-01T00:00:00Z","id":"d-1","x":1},)"
        R"("desktop_session_days":30,"other":true})");
  EXPECT_EQ(to_json(api.security_prefs_get(secret_of("a")).value()).dump(),
            R"({"desktop_session_days":30,"trusted_device":)"
            R"({"id":"d-1","expires_at":"2027-01-01T00:00:00Z"}})");
  // No expires_at in the reply: the record is still accepted and writes it as null. Only a missing
  // `trusted` makes this reply malformed, as the table shows.
  force(status, 200, R"({"device_id":"d-1","trusted":true})");
  EXPECT_EQ(to_json(api.device_status(secret_of("a"), secret_of("d")).value()).dump(),
            R"({"trusted":true,"expires_at":null,"device_id":"d-1"})");
  // A null masked phone is accepted and stays null, unlike a missing `method`, which the table
  // expects to be refused.
  force(init, 200, R"({"method":"phone_otp","masked_phone":null})");
  EXPECT_EQ(to_json(api.step_up_init(secret_of("a"), "phone_otp").value()).dump(),
            R"({"method":"phone_otp","masked_phone":null})");
}

// Looks only at what was sent, so the results of the calls are dropped. The requests are then
// found by position: the order of the five calls and the indexes below must stay in step.
TEST_F(AccountClient, SecurityCallsSendTheirBodiesAndTheStepUpHeaderOnlyWhenGiven) {
  auto api = client();
  // Passed by pointer to just one of the two changes; a null pointer must leave the header out
  // altogether rather than send it empty.
  const SecretBuffer step_up = secret_of("su-1");
  (void)api.step_up_verify(secret_of("acc"), "phone_otp", secret_of("123456"));
  (void)api.security_prefs_set(secret_of("acc"), 10000, nullptr);
  (void)api.security_prefs_set(secret_of("acc"), 0, &step_up);
  (void)api.security_prefs_get(secret_of("acc"));
  (void)api.device_status(secret_of("acc"), secret_of("dev"));
  const auto requests = fake_->requests();
  // Fatal, because the indexes below would otherwise reach past the end of the list.
  ASSERT_EQ(requests.size(), 5u);
  // Compared as text, so the order of the keys matters too: "code" comes before "method" although
  // the call takes them the other way round.
  EXPECT_EQ(std::string(as_text(requests[0].body)), R"({"code":"123456","method":"phone_otp"})");
  // Neither 10000 nor 0 is stopped by the client. The allowed range is the service's to judge, and
  // its INVALID_SESSION_DAYS answer has a row in the table above.
  EXPECT_EQ(std::string(as_text(requests[1].body)), R"({"desktop_session_days":10000})");
  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_FALSE(requests[1].headers.contains("x-step-up-token"));
  EXPECT_EQ(std::string(as_text(requests[2].body)), R"({"desktop_session_days":0})");
  EXPECT_EQ(requests[2].headers.at("x-step-up-token"), "su-1");
  EXPECT_EQ(requests[3].method, "GET");
  // Reading the preferences shares its path with changing them, so the method, the empty body and
  // the missing content type are what set this request apart.
  EXPECT_TRUE(requests[3].body.empty());
  EXPECT_FALSE(requests[3].headers.contains("content-type"));
  EXPECT_EQ(std::string(as_text(requests[4].body)), R"({"device_token":"dev"})");
  for (const auto& request : requests) EXPECT_EQ(request.headers.at("authorization"), "Bearer acc");

  // A step-up token that would split the header leaves no request.
  const SecretBuffer split = secret_of("su\r\nX-Evil: 1");
  // Reported with the same kind as a failed connection, so callers need no separate case for a
  // token that cannot be sent.
  EXPECT_EQ(api.security_prefs_set(secret_of("acc"), 30, &split).error().kind, Network);
  EXPECT_EQ(fake_->requests().size(), 5u);
}

// Forces good replies one at a time and checks which record the client picks and how it fills
// fields that are missing or unknown.
TEST_F(AccountClient, RepliesBecomeTheirRecords) {
  auto api = client();
  force(
      "/api/v2/auth/login", 200,
      R"({"challenge_token":"c1","access_token":"a","refresh_token":"r","masked_phone":"+90***67",)"
      R"("methods":["totp","passkey","phone_otp","sms"],"expires_at":"2026-12-19T10:00:00Z"})");
  // The reply holds a challenge as well as a full token pair. The challenge wins, so the tokens
  // must not turn an unfinished login into a finished one.
  auto challenge = api.login("a@b.c", secret_of("pw"), nullptr, false);
  ASSERT_TRUE(challenge.has_value());
  // Of the four methods offered, only "totp" and "phone_otp" are kept. Since some method is left,
  // passkey_only is false.
  EXPECT_EQ(
      to_json(LoginOutcome{std::move(std::get<Challenge>(*challenge))}).dump(),
      R"({"kind":"mfa_required","challenge_token":"c1","masked_phone":"+90***67",)"
      R"("methods":["totp","phone_otp"],"passkey_only":false,"expires_at":"2026-12-19T10:00:00Z"})");

  force("/api/v2/auth/login", 200,
        R"({"access_token":"a","refresh_token":"r","setup_required":true})");
  // The token pair alone would be a finished login; setup_required turns it into an outcome of its
  // own.
  EXPECT_TRUE(std::holds_alternative<SetupRequired>(
      api.login("a@b.c", secret_of("pw"), nullptr, false).value()));

  force("/api/v2/auth/login", 200, R"({"challenge_token":"c2"})");
  // Held in a variable because `bare_challenge` refers into it.
  auto bare = api.login("a@b.c", secret_of("pw"), nullptr, false);
  const auto& bare_challenge = std::get<Challenge>(bare.value());
  // A challenge that names no methods is taken to mean a code by phone, so there is something to
  // offer the user.
  EXPECT_EQ(bare_challenge.methods, std::vector{AuthMethod::PhoneOtp});

  // Uses the spelling isAdmin, which counts like is_admin, and a first name with spaces around it
  // and no last name; the display name comes out as just the trimmed first name.
  force("/api/v2/auth/me", 200, R"({"email":"a@b.c","isAdmin":true,"first_name":" Ayşe "})");
  const Profile profile = api.me(secret_of("t")).value();
  EXPECT_TRUE(profile.is_admin);
  EXPECT_EQ(display_name(profile), "Ayşe");

  force(
      "/api/v2/auth/register", 200,
      R"({"challenge_token":"c3","access_token":"a","refresh_token":"r","masked_phone":"+9055"})");
  // Registration follows the login rule: with both a challenge and tokens in the reply, the
  // challenge is returned.
  auto registered = api.register_account({"a@b.c", secret_of("pw"), "A", "B", "+90"});
  ASSERT_TRUE(std::holds_alternative<Challenge>(registered.value()));
  EXPECT_EQ(std::get<Challenge>(*registered).masked_phone, "+9055");

  force("/api/v2/auth/device/revoke", 200, R"({"revoked":false})");
  // "Not revoked" is a successful answer with the value false, not an error; an error result would
  // not compare equal to false.
  EXPECT_EQ(api.device_revoke(secret_of("a"), secret_of("d")), false);
}

// Makes eight calls and compares each recorded request with the entry at the same position in two
// parallel arrays. A call added in the middle shifts both arrays and the bounds of 7 in the loop.
TEST_F(AccountClient, SendsTheExactBodiesHeadersAndUserAgent) {
  // The extra slashes must not show up in the request: the paths below start with a single one.
  auto api = client(fake_->base_url() + "///");
  const SecretBuffer device = secret_of("dev-1");
  (void)api.login("Ayşe@Example.com", secret_of("pa\"ss\\wörd"), nullptr, true);
  (void)api.login("a@b.c", secret_of("pw"), &device, false);
  (void)api.logout(secret_of("ref-1"), nullptr);
  (void)api.logout(secret_of("ref-2"), &device);
  (void)api.register_account({"z@b.c", secret_of("pw"), "Zeynep", "Kaya", "+905551112233"});
  (void)api.verify_2fa(secret_of("ch"), AuthMethod::PhoneOtp, secret_of("123456"));
  (void)api.set_marketing_consent(secret_of("acc-1"), false);
  (void)api.me(secret_of("acc-2"));

  const auto requests = fake_->requests();
  ASSERT_EQ(requests.size(), 8u);
  // A login without a device token leaves the key out, but a logout sends it as null. The email
  // goes out as typed, with its capitals, and quotes and backslashes in the password are escaped
  // for JSON.
  const std::string expected_bodies[] = {
      R"({"email":"Ayşe@Example.com","password":"pa\"ss\\wörd","remember_device":true})",
      R"({"device_token":"dev-1","email":"a@b.c","password":"pw","remember_device":false})",
      R"({"device_token":null,"refresh_token":"ref-1"})",
      R"({"device_token":"dev-1","refresh_token":"ref-2"})",
      R"({"email":"z@b.c","password":"pw","first_name":"Zeynep","last_name":"Kaya","phone":"+905551112233"})",
      R"({"challenge_token":"ch","method":"phone_otp","otp":"123456"})",
      R"({"marketing_consent":false})",
      "",
  };
  const std::string paths[] = {"/api/v2/auth/login",           "/api/v2/auth/login",
                               "/api/v2/auth/logout",          "/api/v2/auth/logout",
                               "/api/v2/auth/register",        "/api/v2/auth/2fa/verify",
                               "/api/v2/users/me/preferences", "/api/v2/auth/me"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].path, paths[i]);
    EXPECT_EQ(std::string(as_text(requests[i].body)), expected_bodies[i]);
    EXPECT_EQ(requests[i].headers.at("user-agent"), "kalvex-vivu-vevar/0.3.2");
    // The last request, index 7, is the only one without a body, and so the only one without a
    // content type.
    EXPECT_EQ(requests[i].headers.contains("content-type"), i < 7);
    // at() throws for an absent header, so the value is read only where the header is expected.
    if (i < 7) {
      EXPECT_EQ(requests[i].headers.at("content-type"), "application/json");
    }
  }
  EXPECT_EQ(requests[6].method, "PATCH");
  EXPECT_EQ(requests[6].headers.at("authorization"), "Bearer acc-1");
  EXPECT_EQ(requests[7].method, "GET");
  EXPECT_EQ(requests[7].headers.at("authorization"), "Bearer acc-2");
  // Logging in happens before there is an access token, so no authorization header may go along.
  EXPECT_FALSE(requests[0].headers.contains("authorization"));
}

// Each failure here gives no usable HTTP answer, for a different reason, and all must give the one
// kind Network instead of a status or a malformed body.
TEST_F(AccountClient, AnyTransportFailureIsNetwork) {
  // A certificate nobody trusts, and a token that would split the header:
  // neither request leaves the client.
  EXPECT_EQ(client("", false).me(secret_of("acc")).error().kind, Network);
  // The token holds a line break, so it would end the authorization header early and start a
  // second one.
  EXPECT_EQ(client().me(secret_of("acc\r\nX-Evil: 1")).error().kind, Network);
  // Has to stand before the failures below, since those may reach the fake and be recorded.
  EXPECT_TRUE(fake_->requests().empty());

  // A reply that stalls past the limit, and a dropped connection.
  fake_->force({{"path", "/api/v2/auth/me"}, {"delay_ms", 3000}, {"status", 200}, {"body", "{}"}});
  // The fake waits 3000 ms and the client gives up after 800 ms. The forced body would be
  // malformed for this call, so getting Network shows that the time limit ended it.
  EXPECT_EQ(client("", true, std::chrono::milliseconds(800)).me(secret_of("acc")).error().kind,
            Network);
  fake_->force({{"path", "/api/v2/auth/refresh"}, {"drop", true}});
  EXPECT_EQ(client().refresh(secret_of("r")).error().kind, Network);
  // Nothing is expected to listen on this local port, so the connection itself fails before TLS or
  // HTTP begins.
  EXPECT_EQ(client("https://127.0.0.1:1").refresh(secret_of("r")).error().kind, Network);
}

}  // namespace
}  // namespace kalvex::auth

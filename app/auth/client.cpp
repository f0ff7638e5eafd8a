/*
 * Turns each account operation into one HTTP request, and its reply into a typed result or an
 * AuthError. A method builds a JSON body where it needs one, send adds the headers and performs
 * the exchange, and a Reply holds the response until the method returns. Success bodies go through
 * a reader from replies, and a body that cannot be read as the expected record is Malformed. Error
 * statuses go through a shared rule, a switch in the method or one of the code tables at the end.
 * Nothing is retried here, and new tokens are only handed back to the caller.
 */
#include "app/auth/client.hpp"

#include "app/auth/accounts.hpp"
#include "app/auth/json_body.hpp"

namespace kalvex::auth {
namespace {

// A redirect status that reaches this point counts as a failure and is judged by the error rules.
bool is_success(int status) { return status >= 200 && status <= 299; }

// The reply body as text (empty when it could not be read), wiped when the
// reply goes: success bodies carry tokens.
class Reply {
 public:
  // Takes over the response, and copying is deleted, so there is a single owner whose destructor
  // wipes the body.
  explicit Reply(http::Response response) : response_(std::move(response)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() {
    if (response_.body) secure_zero(response_.body->data(), response_.body->size());
  }
  int status() const { return response_.status; }
  bool ok() const { return is_success(response_.status); }
  bool body_read() const { return response_.body.has_value(); }
  // The view points into response_ and must not outlive the Reply. Empty text stands for an empty
  // body as well as an unread one, and body_read tells the two apart.
  std::string_view body() const { return response_.body ? as_text(*response_.body) : ""; }

 private:
  http::Response response_;
};

// Status rules shared by several calls.
AuthError plain_rule(int status) { return AuthError::http(static_cast<std::uint16_t>(status)); }
// Only 401 means that the session has ended: 403 stays Http(403). Calls where a 401 says nothing
// about a running session, such as login, use plain_rule instead.
AuthError expiry_rule(int status) {
  return status == 401 ? AuthError::of(AuthErrorKind::SessionExpired) : plain_rule(status);
}

// Runs the reader only if the body was read. An unread body and one the reader rejects give the
// same Malformed error, so the context text is what tells the calls apart.
template <class T>
Result<T> read_or_malformed(const Reply& reply, std::optional<T> (*reader)(std::string_view),
                            std::string_view context) {
  std::optional<T> record = reply.body_read() ? reader(reply.body()) : std::nullopt;
  if (!record) return std::unexpected(AuthError::malformed(std::string(context)));
  return std::move(*record);
}

// Works in two steps: the raw record is read first, then replies::classify decides what it amounts
// to. A string from classify is the reason for a refusal and becomes the Malformed text. The
// closing std::get relies on TokenPair being the one alternative left, and would throw if another
// were added without a branch here.
Result<RegisterReply> classified(const Reply& reply, std::string_view context) {
  auto raw = read_or_malformed(reply, replies::register_raw, context);
  if (!raw) return std::unexpected(raw.error());
  auto classified = replies::classify(std::move(*raw));
  if (auto* text = std::get_if<std::string>(&classified)) {
    return std::unexpected(AuthError::malformed(std::move(*text)));
  }
  if (auto* challenge = std::get_if<Challenge>(&classified)) return std::move(*challenge);
  return std::move(std::get<TokenPair>(classified));
}

// An error reply judged by one of the code tables below.
AuthError by_table(const Reply& reply,
                   AuthError (*table)(std::uint16_t, const replies::ApiErrorBody&)) {
  // An unread body reaches the parser as empty text, so the table is still consulted with the
  // status.
  return table(static_cast<std::uint16_t>(reply.status()), replies::api_error_body(reply.body()));
}

}  // namespace

// One request as the methods describe it. The path, bearer and step-up token are borrowed and must
// live until send returns, while the body is owned. Methods fill it by position, so reordering the
// fields would change what their initialisers mean.
struct HttpAuthClient::Call {
  http::Method method;
  std::string_view path;
  const SecretBuffer* bearer = nullptr;
  std::optional<SecretBuffer> body;
  const SecretBuffer* step_up_token = nullptr;  // sent as X-Step-Up-Token
};

HttpAuthClient::HttpAuthClient(std::string base_url, std::shared_ptr<const http::Client> http)
    : base_url_(std::move(base_url)), http_(std::move(http)) {}

std::string HttpAuthClient::url(std::string_view path) const {
  std::string_view base = base_url_;
  while (base.ends_with('/')) base.remove_suffix(1);
  // No slash is added between the parts, so each path must start with its own: base "x//" and path
  // "/a" give "x/a".
  return std::string(base) + std::string(path);
}

// Performs the exchange without judging the status: a response is passed on whatever its status,
// and the calling method decides what it means.
Result<http::Response> HttpAuthClient::send(const Call& call) const {
  http::Request request;
  request.method = call.method;
  request.url = url(call.path);
  // A null pointer leaves the header out, which is how calls such as login and refresh go without
  // a bearer.
  if (call.bearer != nullptr) {
    request.headers.push_back({"Authorization", "Bearer " + std::string(call.bearer->view())});
  }
  if (call.step_up_token != nullptr) {
    request.headers.push_back({"X-Step-Up-Token", std::string(call.step_up_token->view())});
  }
  // The bytes are copied because the request has a buffer of its own, which is why it needs its
  // own wipe below. A call without a body gets no Content-Type either.
  if (call.body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body.assign(call.body->bytes().begin(), call.body->bytes().end());
  }
  // A header that would not be a valid value (a token with a line break) is
  // refused by the HTTP client before anything is sent.
  auto response = http_->send(request);
  // The wipe comes before the result is looked at, so the request's body and header values are
  // cleared after a failed exchange too. It must not move above the send, which still needs them.
  secure_zero(request.body.data(), request.body.size());
  for (http::Header& h : request.headers) secure_zero(h.value.data(), h.value.size());
  // The HTTP client's own reason is dropped here. A header it refused therefore looks the same to
  // callers as a lost connection.
  if (!response) return std::unexpected(AuthError::of(AuthErrorKind::Network));
  return std::move(*response);
}

Result<LoginReply> HttpAuthClient::login(std::string_view email, const SecretBuffer& password,
                                         const SecretBuffer* device_token, bool remember_device) {
  JsonBody body;
  // Without a remembered device the field is left out entirely, unlike logout, which sends an
  // explicit null.
  if (device_token != nullptr) body.text("device_token", device_token->view());
  body.text("email", email).text("password", password.view());
  body.boolean("remember_device", remember_device);
  auto sent = send({http::Method::Post, "/api/v2/auth/login", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  // A 401 stays Http(401) here, as there is no session yet that could have expired.
  if (!reply.ok()) return std::unexpected(plain_rule(reply.status()));
  auto raw = read_or_malformed(reply, replies::login_raw, "login body");
  if (!raw) return std::unexpected(raw.error());
  // The challenge is looked for first, so a reply that held both a challenge token and a token
  // pair would still ask for the second factor.
  if (raw->challenge_token) {
    Challenge challenge =
        Challenge::make(std::move(*raw->challenge_token), std::move(raw->masked_phone),
                        raw->methods.value_or(std::vector<std::string>{}));
    // Set afterwards because Challenge::make is not given the expiry. A reply without methods has
    // already become an empty list above.
    challenge.expires_at = std::move(raw->expires_at);
    return challenge;
  }
  // Both tokens are needed: a reply with just one of them falls through to the Malformed error
  // below.
  if (raw->access_token && raw->refresh_token) {
    // The field is optional, and comparing with true makes an absent value count the same as
    // false. SetupRequired is returned without the tokens from this reply.
    if (raw->setup_required == true) return SetupRequired{};
    return TokenPair{std::move(*raw->access_token), std::move(*raw->refresh_token), std::nullopt};
  }
  return std::unexpected(
      AuthError::malformed("login response had neither challenge_token nor access_token"));
}

Result<RegisterReply> HttpAuthClient::register_account(const RegisterRequest& request) {
  JsonBody body;
  body.text("email", request.email).text("password", request.password.view());
  body.text("first_name", request.first_name).text("last_name", request.last_name);
  body.text("phone", request.phone);
  auto sent = send({http::Method::Post, "/api/v2/auth/register", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) {
    // Called directly rather than through by_table, whose function pointer expects a table taking
    // the error body by const reference, while this one takes it by value.
    return std::unexpected(client::map_account_error(static_cast<std::uint16_t>(reply.status()),
                                                     replies::api_error_body(reply.body())));
  }
  return classified(reply, "register body");
}

// Names the pending registration by its challenge token alone, with no bearer. Success is read
// like register_account's, so the caller must be ready for either a challenge or a token pair.
Result<RegisterReply> HttpAuthClient::change_register_phone(const SecretBuffer& challenge_token,
                                                            std::string_view phone) {
  JsonBody body;
  body.text("challenge_token", challenge_token.view()).text("phone", phone);
  auto sent =
      send({http::Method::Post, "/api/v2/auth/register/change-phone", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) {
    return std::unexpected(client::map_account_error(static_cast<std::uint16_t>(reply.status()),
                                                     replies::api_error_body(reply.body())));
  }
  return classified(reply, "change-phone body");
}

// A POST without a body: the access token in the header is all that identifies the account.
// Success gives a token pair, which the caller has to take over.
Result<TokenPair> HttpAuthClient::complete_setup(const SecretBuffer& access_token) {
  auto sent = send({http::Method::Post, "/api/v2/setup/complete", &access_token, std::nullopt});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  return read_or_malformed(reply, replies::token_pair, "setup/complete body");
}

Result<TokenPair> HttpAuthClient::verify_2fa(const SecretBuffer& challenge_token, AuthMethod method,
                                             const SecretBuffer& code) {
  JsonBody body;
  body.text("challenge_token", challenge_token.view()).text("method", method_text(method));
  body.text("otp", code.view());
  auto sent = send({http::Method::Post, "/api/v2/auth/2fa/verify", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) {
    // Judged by status alone, without reading the error body. 410 means the challenge has run out
    // and 423 that it is locked, and everything else, a 401 or a 500 included, is
    // VerificationFailed. A 401 here therefore never looks like an expired session.
    switch (reply.status()) {
      case 410:
        return std::unexpected(AuthError::of(AuthErrorKind::SessionExpired));
      case 423:
        return std::unexpected(AuthError::of(AuthErrorKind::TooManyAttempts));
      default:
        return std::unexpected(AuthError::of(AuthErrorKind::VerificationFailed));
    }
  }
  return read_or_malformed(reply, replies::token_pair, "2fa/verify body");
}

Result<ResendInfo> HttpAuthClient::resend_otp(const SecretBuffer& challenge_token,
                                              AuthMethod method) {
  JsonBody body;
  body.text("challenge_token", challenge_token.view()).text("method", method_text(method));
  auto sent = send({http::Method::Post, "/api/v2/auth/2fa/init", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) {
    // Only a 429 is worth a look at the body, since two different limits share that status.
    if (reply.status() != 429) return std::unexpected(plain_rule(reply.status()));
    const replies::ApiErrorBody error = replies::resend_error_body(reply.body());
    if (error.error == "SMS_RATE_LIMIT") {
      return std::unexpected(AuthError::of(AuthErrorKind::SmsRateLimited));
    }
    // Any other code, or none, is taken as a resend that came too early. The waiting time is
    // passed on as the server gave it and may be absent.
    AuthError too_soon = AuthError::of(AuthErrorKind::ResendTooSoon);
    too_soon.retry_after_seconds = error.retry_after_seconds;
    return std::unexpected(too_soon);
  }
  return read_or_malformed(reply, replies::resend_info, "2fa/init body");
}

// The refresh token travels in the body with no bearer, so an access token is not needed. A 401
// becomes SessionExpired. The returned pair is not stored here, so the caller has to keep it.
Result<TokenPair> HttpAuthClient::refresh(const SecretBuffer& refresh_token) {
  JsonBody body;
  body.text("refresh_token", refresh_token.view());
  auto sent = send({http::Method::Post, "/api/v2/auth/refresh", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  return read_or_malformed(reply, replies::token_pair, "refresh body");
}

Result<Profile> HttpAuthClient::me(const SecretBuffer& access_token) {
  auto sent = send({http::Method::Get, "/api/v2/auth/me", &access_token, std::nullopt});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  auto profile = read_or_malformed(reply, replies::profile, "me body");
  // The e-mail names the account's keychain items: a blank one, or one that
  // would name another kind of item, is no usable profile.
  if (profile && !accounts::is_keychain_name(accounts::account_id(profile->email))) {
    return std::unexpected(AuthError::malformed("me body"));
  }
  return profile;
}

// A success status is the whole answer, so the reply body is not read and cannot make the call
// Malformed.
Result<void> HttpAuthClient::set_marketing_consent(const SecretBuffer& access_token, bool consent) {
  JsonBody body;
  body.boolean("marketing_consent", consent);
  auto sent =
      send({http::Method::Patch, "/api/v2/users/me/preferences", &access_token, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  return {};
}

// Two tokens play different parts: the access token authorises the call as bearer, and the device
// token in the body says which device is meant. The bool comes from the reply body, so a success
// status alone does not mean true.
Result<bool> HttpAuthClient::device_revoke(const SecretBuffer& access_token,
                                           const SecretBuffer& device_token) {
  JsonBody body;
  body.text("device_token", device_token.view());
  auto sent =
      send({http::Method::Post, "/api/v2/auth/device/revoke", &access_token, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  return read_or_malformed(reply, replies::device_revoked, "device/revoke body");
}

Result<void> HttpAuthClient::logout(const SecretBuffer& refresh_token,
                                    const SecretBuffer* device_token) {
  JsonBody body;
  if (device_token != nullptr) {
    body.text("device_token", device_token->view());
  } else {
    // The field is sent even without a device token, as null.
    body.null("device_token");
  }
  body.text("refresh_token", refresh_token.view());
  auto sent = send({http::Method::Post, "/api/v2/auth/logout", nullptr, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  // No access token was sent, so a 401 is reported as Http(401) and not as SessionExpired.
  if (!reply.ok()) return std::unexpected(plain_rule(reply.status()));
  return {};
}

Result<StepUpInit> HttpAuthClient::step_up_init(const SecretBuffer& access_token,
                                                std::string_view method) {
  JsonBody body;
  body.text("method", method);
  auto sent = send({http::Method::Post, "/api/v2/auth/step-up/init", &access_token, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  // The step-up table reads the server's code before the status. A known code is thus not mistaken
  // for an expired session when it arrives with a 401.
  if (!reply.ok()) return std::unexpected(by_table(reply, client::map_step_up_init_error));
  return read_or_malformed(reply, replies::step_up_init, "step-up/init body");
}

// On success the result is the step-up token alone, the value security_prefs_set can send on as
// X-Step-Up-Token. The access token stays in use as bearer beside it.
Result<SecretBuffer> HttpAuthClient::step_up_verify(const SecretBuffer& access_token,
                                                    std::string_view method,
                                                    const SecretBuffer& code) {
  JsonBody body;
  body.text("code", code.view()).text("method", method);
  auto sent =
      send({http::Method::Post, "/api/v2/auth/step-up/verify", &access_token, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(by_table(reply, client::map_step_up_verify_error));
  return read_or_malformed(reply, replies::step_up_token, "step-up/verify body");
}

// A query sent as a POST, with the device token in the body and so out of the URL.
Result<DeviceStatus> HttpAuthClient::device_status(const SecretBuffer& access_token,
                                                   const SecretBuffer& device_token) {
  JsonBody body;
  body.text("device_token", device_token.view());
  auto sent =
      send({http::Method::Post, "/api/v2/auth/device/status", &access_token, body.finish()});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(expiry_rule(reply.status()));
  return read_or_malformed(reply, replies::device_status, "device/status body");
}

Result<SecurityPrefs> HttpAuthClient::security_prefs_get(const SecretBuffer& access_token) {
  auto sent =
      send({http::Method::Get, "/api/v2/auth/security-preferences", &access_token, std::nullopt});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(by_table(reply, client::map_security_prefs_error));
  return read_or_malformed(reply, replies::security_prefs, "security-preferences GET body");
}

Result<SecurityPrefs> HttpAuthClient::security_prefs_set(const SecretBuffer& access_token,
                                                         std::uint32_t days,
                                                         const SecretBuffer* step_up_token) {
  JsonBody body;
  body.number("desktop_session_days", days);
  // The fifth value is the optional step-up token. When it is null the header is left out, and the
  // server may answer with STEP_UP_REQUIRED, which the table turns into StepUpRequired. The number
  // of days is not checked here: a refused one comes back as InvalidSessionDays.
  auto sent = send({http::Method::Patch, "/api/v2/auth/security-preferences", &access_token,
                    body.finish(), step_up_token});
  if (!sent) return std::unexpected(sent.error());
  const Reply reply(std::move(*sent));
  if (!reply.ok()) return std::unexpected(by_table(reply, client::map_security_prefs_error));
  return read_or_malformed(reply, replies::security_prefs, "security-preferences PATCH body");
}

namespace client {

// A known code wins over the status: 403 with INVALID_PHONE is InvalidPhone, while 403 with no
// known code is SessionExpired. 401 has no case of its own, so without a known code it stays
// Http(401).
AuthError map_account_error(std::uint16_t status, replies::ApiErrorBody body) {
  // An absent code becomes "", which matches none of the names below and leads to the status
  // switch.
  const std::string code = body.error.value_or("");
  const auto is_any = [&](std::initializer_list<std::string_view> codes) {
    return std::ranges::find(codes, code) != codes.end();
  };
  using enum AuthErrorKind;
  if (is_any({"SESSION_EXPIRED", "SESSION_DONE", "PINNING_FAIL", "INVALID_TOKEN", "INVALID_PURPOSE",
              "INVALID_CHALLENGE_TOKEN"})) {
    return AuthError::of(SessionExpired);
  }
  if (is_any({"INVALID_PHONE", "PHONE_REQUIRED"})) return AuthError::of(InvalidPhone);
  if (code == "SMS_RATE_LIMIT") return AuthError::of(SmsRateLimited);
  if (code == "RESEND_TOO_SOON") {
    AuthError error = AuthError::of(ResendTooSoon);
    error.retry_after_seconds = body.retry_after_seconds;
    return error;
  }
  if (code == "TOO_MANY_ATTEMPTS") return AuthError::of(TooManyAttempts);
  if (is_any({"PASSWORD_REQUIRED", "PASSWORD_TOO_WEAK", "PASSWORD_TOO_SHORT"})) {
    // Filled by position: kind, status, waiting time, text. The server's message is kept as the
    // text so that it can explain which password rule failed, and is empty when none was sent.
    return {WeakPassword, 0, std::nullopt, body.message.value_or("")};
  }
  if (code == "EMAIL_ALREADY_EXISTS") return AuthError::of(EmailTaken);
  if (is_any({"PHONE_ALREADY_EXISTS", "PHONE_ALREADY_VERIFIED"})) return AuthError::of(PhoneTaken);
  switch (status) {
    case 403:
    case 410:
      return AuthError::of(SessionExpired);
    case 423:
      return AuthError::of(TooManyAttempts);
    case 429:
      // With no known code a 429 is taken as the SMS limit, whereas resend_otp reads the same case
      // as ResendTooSoon.
      return AuthError::of(SmsRateLimited);
    default:
      return AuthError::http(status);
  }
}

AuthError map_security_prefs_error(std::uint16_t status, const replies::ApiErrorBody& body) {
  using enum AuthErrorKind;
  const std::string_view code = body.error ? std::string_view(*body.error) : "";
  if (code == "STEP_UP_REQUIRED") return AuthError::of(StepUpRequired);
  if (code == "STEP_UP_INVALID") return AuthError::of(StepUpInvalid);
  if (code == "INVALID_SESSION_DAYS") return AuthError::of(InvalidSessionDays);
  // An unknown or absent code leaves only the status: 401 is SessionExpired and 500 is Http(500).
  return expiry_rule(status);
}

AuthError map_step_up_init_error(std::uint16_t status, const replies::ApiErrorBody& body) {
  const std::string_view code = body.error ? std::string_view(*body.error) : "";
  // These four codes replace the received status with a fixed one, so a caller can tell the causes
  // apart by number. PHONE_NOT_SET sent with a 400 still gives Http(404).
  if (code == "PHONE_NOT_SET") return AuthError::http(404);
  if (code == "UNKNOWN_METHOD") return AuthError::http(400);
  if (code == "PASSKEY_PLANNED_PLAN_3") return AuthError::http(501);
  if (code == "WEBAUTHN_CONFIG_MISSING") return AuthError::http(500);
  // Both limits share one kind here, and the waiting time is carried along if the server gave one.
  if (code == "SMS_RATE_LIMIT" || code == "RESEND_TOO_SOON") {
    AuthError error = AuthError::of(AuthErrorKind::StepUpResendTooSoon);
    error.retry_after_seconds = body.retry_after_seconds;
    return error;
  }
  return expiry_rule(status);
}

AuthError map_step_up_verify_error(std::uint16_t status, const replies::ApiErrorBody& body) {
  using enum AuthErrorKind;
  const std::string_view code = body.error ? std::string_view(*body.error) : "";
  if (code == "INVALID_CODE") return AuthError::of(StepUpInvalid);
  // An expired code ends this verification, not the session, so it must not become SessionExpired.
  if (code == "OTP_EXPIRED") return AuthError::of(VerificationFailed);
  if (code == "TOO_MANY_ATTEMPTS") return AuthError::of(TooManyAttempts);
  constexpr std::string_view kRejections[] = {"VERIFICATION_FAILED", "REPLAY", "MISSING_PARAMS",
                                              "UNKNOWN_METHOD", "NO_TOTP_FACTOR"};
  // A rejected code is never an expired session, whatever its status: the
  // fresh-token rule must not refresh and repeat a verification.
  if (std::ranges::find(kRejections, code) != std::end(kRejections)) return plain_rule(status);
  // Reached when the code is unknown or absent. A 410 means VerificationFailed here, although
  // verify_2fa reads it as SessionExpired, and a 401 does count as an expired session.
  switch (status) {
    case 410:
      return AuthError::of(VerificationFailed);
    case 423:
      return AuthError::of(TooManyAttempts);
    default:
      return expiry_rule(status);
  }
}

}  // namespace client

}  // namespace kalvex::auth

/*
 * Keeps the signed-in state behind inner_mutex_ and exchanges tokens with the account service and
 * the token store. A sign-in gets its profile in finalize and is then installed as the session,
 * while a refresh replaces just the access token. Both raise the generation, so a slow refresh can
 * notice that the session moved on while it waited. Requests in these methods run without
 * inner_mutex_ held, and refresh_gate_ admits one refresh at a time. A registration's tokens wait
 * in pending_setup until its session is in place.
 */
#include "app/auth/session_manager.hpp"

#include "app/auth/accounts.hpp"
#include "platform/log/log.hpp"

namespace kalvex::auth {
namespace {

constexpr log::Logger kLog{"auth"};
constexpr std::string_view kDefaultKey = "default";

bool same_secret(const SecretBuffer& a, const SecretBuffer& b) { return a.view() == b.view(); }

}  // namespace

SessionManager::SessionManager(std::unique_ptr<AuthApi> client, std::unique_ptr<TokenStore> store)
    : client_(std::move(client)), store_(std::move(store)) {}

// The helpers that take an Inner lock nothing themselves; the caller must hold inner_mutex_.
std::optional<std::string> SessionManager::session_account(const Inner& inner) {
  if (!inner.session) return std::nullopt;
  return accounts::account_id(inner.session->email);
}

// Keeps a request begun under one account from getting another's token; seen is the account at its
// start. Two absent accounts compare equal.
std::optional<SecretBuffer> SessionManager::token_if_same_account(
    const Inner& inner, const std::optional<std::string>& seen) {
  if (session_account(inner) != seen || !inner.access_token) return std::nullopt;
  return copy_secret(*inner.access_token);
}

// Token, generation and session change together under the caller's lock, so a snapshot cannot pair
// a new token with an old account.
void SessionManager::install_session(Inner& inner, const SessionState& state,
                                     const SecretBuffer& access) {
  inner.access_token = copy_secret(access);
  ++inner.generation;
  inner.session = state;
}

// A store error reads like an absent entry; a caller that needs the reason has to ask store_
// directly.
std::optional<SecretBuffer> SessionManager::load_quietly(std::string_view key) const {
  auto loaded = store_->load_refresh(key);
  if (!loaded) return std::nullopt;
  return std::move(*loaded);
}

std::optional<SecretBuffer> SessionManager::access_token() const {
  std::lock_guard lock(inner_mutex_);
  if (!inner_.access_token) return std::nullopt;
  return copy_secret(*inner_.access_token);
}

// Takes token, generation and account under one lock, as a matching set whose last two values fit
// refresh_access_token_seen.
Result<SessionManager::SeenToken> SessionManager::access_token_with_generation() const {
  std::lock_guard lock(inner_mutex_);
  if (!inner_.access_token) return std::unexpected(AuthError::of(AuthErrorKind::SessionExpired));
  return SeenToken{copy_secret(*inner_.access_token), inner_.generation, session_account(inner_)};
}

SessionState SessionManager::session_status() const {
  std::lock_guard lock(inner_mutex_);
  return inner_.session.value_or(SessionState::logged_out());
}

std::uint64_t SessionManager::generation() const {
  std::lock_guard lock(inner_mutex_);
  return inner_.generation;
}

std::optional<std::string> SessionManager::current_device_key() const {
  std::lock_guard lock(inner_mutex_);
  const auto account = session_account(inner_);
  if (!account) return std::nullopt;
  return *account + "::device";
}

// For callers without a snapshot: uses the generation and account of this moment, so the request
// is skipped only if the session changes before the gate opens.
std::optional<SecretBuffer> SessionManager::refresh_access_token() {
  std::uint64_t generation = 0;
  std::optional<std::string> account;
  {
    std::lock_guard lock(inner_mutex_);
    generation = inner_.generation;
    account = session_account(inner_);
  }
  return refresh_access_token_seen(generation, account);
}

// Spends at most one successful refresh on a generation. If two callers both saw 5, the first
// refreshes and makes it 6; the second, let through the gate, finds 6 and gets the current token
// without a request. None can mean no stored token, a failed refresh or a changed account.
std::optional<SecretBuffer> SessionManager::refresh_access_token_seen(
    std::uint64_t seen_generation, const std::optional<std::string>& account) {
  refresh_gate_.acquire();
  // Reopens the gate on each return path below; a missed release would block later refreshes for
  // good.
  struct Release {
    std::binary_semaphore& gate;
    ~Release() { gate.release(); }
  } release{refresh_gate_};

  std::string key;
  {
    std::lock_guard lock(inner_mutex_);
    if (inner_.generation != seen_generation) return token_if_same_account(inner_, account);
    const auto current = session_account(inner_);
    key = current && !current->empty() ? *current : std::string(kDefaultKey);
  }
  const auto sent = load_quietly(key);
  if (!sent) return std::nullopt;
  auto pair = client_->refresh(*sent);
  if (!pair) {
    kLog.debug("token refresh failed", {{"error", diagnostic(pair.error())}});
    return std::nullopt;
  }
  {
    std::lock_guard lock(inner_mutex_);
    // Compared again because the request ran without the lock. Only the generation the caller saw
    // may be overwritten.
    if (inner_.generation == seen_generation) {
      (void)store_->store_refresh(key, pair->refresh_token);
      inner_.access_token = copy_secret(pair->access_token);
      ++inner_.generation;
      return copy_secret(pair->access_token);
    }
  }
  // A login, logout or restore happened meanwhile. The service has consumed
  // the token sent, so its replacement is kept, but only where the sent one
  // still is (a logout removed it on purpose).
  const auto still = load_quietly(key);
  if (still && same_secret(*still, *sent)) (void)store_->store_refresh(key, pair->refresh_token);
  std::lock_guard lock(inner_mutex_);
  // The access token just fetched is dropped; the caller gets the installed one, provided the
  // account is still the same.
  return token_if_same_account(inner_, account);
}

// The profile comes first because its e-mail gives the store key. With remember-me on, the refresh
// token is stored before the session is installed, so a refused write fails the sign-in and leaves
// the earlier session as it was. With it off, the refresh token is not stored.
Result<SessionState> SessionManager::finalize(const TokenPair& pair) {
  const bool remember = remember_me_.load();
  auto profile = client_->me(pair.access_token);
  if (!profile) return std::unexpected(profile.error());
  if (remember) {
    if (auto stored =
            store_->store_refresh(accounts::account_id(profile->email), pair.refresh_token);
        !stored) {
      kLog.warn("the keychain refused the refresh token", {{"reason", stored.error()}});
      return std::unexpected(AuthError::of(AuthErrorKind::KeychainUnavailable));
    }
    accounts::record_login(profile->email, display_name(*profile));
  }
  const SessionState state = SessionState::authenticated(*profile);
  std::lock_guard lock(inner_mutex_);
  install_session(inner_, state, pair.access_token);
  return state;
}

// The tokens are parked first so that complete_pending_setup can retry. They stay parked on
// SetupPending, when the setup call itself failed, and on SetupFailed, when that call succeeded
// but finalize did not. Success clears them and then sends the consent, which needs the access
// token that finalize installed.
SetupResult SessionManager::complete_setup_with(const TokenPair& pair) {
  {
    std::lock_guard lock(inner_mutex_);
    inner_.pending_setup = copy_pair(pair);
  }
  auto completed = client_->complete_setup(pair.access_token);
  if (!completed) return SetupPending{completed.error()};
  auto state = finalize(*completed);
  if (!state) return SetupFailed{state.error()};
  {
    std::lock_guard lock(inner_mutex_);
    inner_.pending_setup.reset();
  }
  flush_marketing_consent();
  return *state;
}

void SessionManager::session_expired_cleanup(std::string_view key) {
  (void)store_->delete_refresh(key);
}

void SessionManager::set_pending_marketing_consent(bool consent) {
  std::lock_guard lock(inner_mutex_);
  inner_.pending_marketing_consent = consent;
}

// The exchange empties the slot under the lock, so two flushes cannot send the same consent. The
// value is gone even when no token is held or the request fails; a failed request is logged and
// does not undo the sign-in.
void SessionManager::flush_marketing_consent() {
  std::optional<bool> consent;
  std::optional<SecretBuffer> token;
  {
    std::lock_guard lock(inner_mutex_);
    consent = std::exchange(inner_.pending_marketing_consent, std::nullopt);
    if (inner_.access_token) token = copy_secret(*inner_.access_token);
  }
  if (!consent || !token) return;
  if (auto sent = client_->set_marketing_consent(*token, *consent); !sent) {
    kLog.warn("marketing consent could not be saved: " + diagnostic(sent.error()));
  }
}

}  // namespace kalvex::auth

// Restoring a remembered session and signing out, for SessionManager.
#include "app/auth/accounts.hpp"
#include "app/auth/session_manager.hpp"
#include "platform/log/log.hpp"

namespace kalvex::auth {
namespace {

constexpr log::Logger kLog{"auth"};
// The store entry used when no account id is known. A restore that succeeds from it tries to move
// the token to the account's own entry.
constexpr std::string_view kDefaultKey = "default";

// Empty text counts as blank too, since the search finds nothing in it.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

SessionState SessionManager::restore_session(const std::optional<std::string>& account_id) {
  {
    std::lock_guard lock(inner_mutex_);
    if (inner_.session) return *inner_.session;
  }
  // Held across the keychain and both requests, so that no login, logout,
  // refresh result or second restore changes the session meanwhile.
  std::lock_guard lock(inner_mutex_);
  // Tested again because a login may have completed between the two locks.
  if (inner_.session) return *inner_.session;
  return restore_locked(inner_, account_id);
}

// Runs with inner_mutex_ held, so it may use only helpers that do not lock; session_status or
// finalize would take the mutex a second time. The key is the given id, else the first saved
// account, else the default entry.
SessionState SessionManager::restore_locked(Inner& inner,
                                            const std::optional<std::string>& account_id) {
  std::string key;
  if (account_id && !is_blank(*account_id)) {
    // Only a saved account's id names a keychain item here: the page chose it.
    key = accounts::account_id(*account_id);
    if (!accounts::is_saved(key)) return SessionState::logged_out_with_hint("none");
  } else if (const auto saved = accounts::load(); !saved.empty()) {
    key = saved.front().id;
  } else {
    key = kDefaultKey;
  }
  const auto stored = load_quietly(key);
  if (!stored) return SessionState::logged_out_with_hint("none");

  auto pair = client_->refresh(*stored);
  if (!pair) {
    kLog.info("session restore refused", {{"error", diagnostic(pair.error())}});
    // Only a refused token ends the stored login; an outage or a maintenance
    // page must not erase it.
    if (pair.error().kind != AuthErrorKind::SessionExpired) {
      return SessionState::logged_out_with_hint("network");
    }
    session_expired_cleanup(key);
    accounts::forget(key);
    return SessionState::logged_out_with_hint("expired");
  }
  (void)store_->store_refresh(key, pair->refresh_token);
  // The replacement refresh token goes to the store ahead of this request, so that a failed
  // profile call does not leave the used one as the stored login.
  const auto profile = client_->me(pair->access_token);
  if (!profile) return SessionState::logged_out_with_hint("expired");

  const SessionState state = SessionState::authenticated(*profile);
  install_session(inner, state, pair->access_token);
  // Moves the token from the default entry to the account's own. The old entry is deleted only
  // after the new one is written, so a refused write leaves it in place.
  if (key == kDefaultKey && !profile->email.empty()) {
    if (store_->store_refresh(accounts::account_id(profile->email), pair->refresh_token)) {
      (void)store_->delete_refresh(kDefaultKey);
    }
  }
  accounts::record_login(profile->email, display_name(*profile));
  return state;
}

// Copies the e-mail and access token under the lock, then talks to the store and the service
// without it. A stored refresh token is used for the logout call; failing that, an access token
// with a device token can still revoke the device. The service's answers are ignored, so signing
// out locally also works offline.
void SessionManager::logout() {
  std::optional<std::string> email;
  std::optional<SecretBuffer> access;
  {
    std::lock_guard lock(inner_mutex_);
    if (inner_.session) email = inner_.session->email;
    if (inner_.access_token) access = copy_secret(*inner_.access_token);
  }
  if (email && !email->empty()) {
    const std::string id = accounts::account_id(*email);
    const std::string device_key = id + "::device";
    const auto device = load_quietly(device_key);
    const auto refresh = load_quietly(id);
    if (refresh) {
      (void)client_->logout(*refresh, device ? &*device : nullptr);
    } else if (access && device) {
      (void)client_->device_revoke(*access, *device);
    }
    (void)store_->delete_refresh(id);
    (void)store_->delete_refresh(device_key);
    accounts::forget(id);
  }
  (void)store_->delete_refresh(kDefaultKey);
  std::lock_guard lock(inner_mutex_);
  inner_.access_token.reset();
  // A refresh still in flight compares this number and, finding it changed, does not install its
  // token into the cleared state.
  ++inner_.generation;
  inner_.session.reset();
  inner_.pending_setup.reset();
}

// An id that is not saved deletes nothing. The running session is left alone, even if it belongs
// to this account.
void SessionManager::forget_account(std::string_view account_id) {
  if (!accounts::is_saved(account_id)) return;
  (void)store_->delete_refresh(account_id);
  accounts::forget(account_id);
}

}  // namespace kalvex::auth

/*
 * Runs the signed-in user's security calls: preferences, step-up checks and the remembered device.
 * The requests go through with_fresh_token, which hands an access token to a lambda and passes
 * back its typed result. The device calls first look up the stored device token under the current
 * account's key and send nothing when there is none.
 */
#include "app/auth/session_manager.hpp"

namespace kalvex::auth {

Result<SecurityPrefs> SessionManager::security_prefs() {
  return with_fresh_token<SecurityPrefs>(
      [this](const SecretBuffer& access) { return client_->security_prefs_get(access); });
}

Result<SecurityPrefs> SessionManager::set_security_prefs(std::uint32_t days,
                                                         const SecretBuffer* step_up_token) {
  return with_fresh_token<SecurityPrefs>([&](const SecretBuffer& access) {
    return client_->security_prefs_set(access, days, step_up_token);
  });
}

// Without a session or a device token that loads, the result is a default DeviceStatus, reported
// as a success and without a request.
Result<DeviceStatus> SessionManager::device_status() {
  const auto key = current_device_key();
  if (!key) return DeviceStatus{};
  const auto device = load_quietly(*key);
  if (!device) return DeviceStatus{};
  return with_fresh_token<DeviceStatus>(
      [&](const SecretBuffer& access) { return client_->device_status(access, *device); });
}

// The token is loaded before it is deleted because the service needs it for the revocation. The
// local entry is deleted whatever the service answers.
void SessionManager::forget_device() {
  const auto key = current_device_key();
  if (!key) return;
  if (const auto device = load_quietly(*key)) {
    (void)with_fresh_token<bool>(
        [&](const SecretBuffer& access) { return client_->device_revoke(access, *device); });
  }
  (void)store_->delete_refresh(*key);
}

Result<StepUpInit> SessionManager::step_up_init(std::string_view method) {
  return with_fresh_token<StepUpInit>(
      [&](const SecretBuffer& access) { return client_->step_up_init(access, method); });
}

Result<SecretBuffer> SessionManager::step_up_verify(std::string_view method,
                                                    const SecretBuffer& code) {
  return with_fresh_token<SecretBuffer>(
      [&](const SecretBuffer& access) { return client_->step_up_verify(access, method, code); });
}

}  // namespace kalvex::auth

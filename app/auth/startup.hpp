#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "app/auth/session_manager.hpp"

namespace kalvex::auth {

// Each account request, from connecting until the reply body is read.
inline constexpr std::chrono::milliseconds kRequestLimit{30'000};

// The process's one SessionManager, over the account service's HTTPS client
// and the keychain, signed out. The error (the HTTP client could not be
// built, or a test hook's value is unusable) stops the start-up with
// "failed to build auth HTTP client".
std::expected<std::unique_ptr<SessionManager>, std::string> build_session_manager(
    std::chrono::milliseconds request_limit = kRequestLimit);

// The keychain items of this application: the bundle identifier as service,
// shared by the account tokens and the stored TSA credentials.
std::unique_ptr<KeyringStore> keyring_store();

inline constexpr std::string_view kBuildFailure = "failed to build auth HTTP client";

}  // namespace kalvex::auth

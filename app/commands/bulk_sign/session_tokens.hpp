#pragma once

#include "app/auth/session_manager.hpp"
#include "app/tsa_proxy/bt_fetch.hpp"

namespace kalvex::commands::bulk {

// The proxy's tokens from the process's one session: its access token, and
// the session manager's single-flight refresh.
class SessionTokens final : public tsa_proxy::TsaTokenSource {
 public:
  explicit SessionTokens(auth::SessionManager& session) : session_(session) {}
  std::optional<SecretBuffer> access_token() override { return session_.access_token(); }
  std::optional<SecretBuffer> refresh_access_token() override {
    return session_.refresh_access_token();
  }

 private:
  auth::SessionManager& session_;
};

}  // namespace kalvex::commands::bulk

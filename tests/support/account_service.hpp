#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "tests/support/peer.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

// The fake account service of tests/fakes/account_service on 127.0.0.1 over
// TLS with the test PKI's server certificate. The control calls fail the
// running test when the fake does not answer them.
class AccountService {
 public:
  static std::expected<AccountService, std::string> start();

  std::string base_url() const { return peer_.url(); }
  std::filesystem::path ca_file() const { return root_.path() / "pki" / "root.pem"; }
  Peer& peer() { return peer_; }

  void reset() const { call(http::Method::Post, "/__reset"); }
  // {"users": [{"email", "password", "mfa", ...}], ...} as the fake reads it.
  void seed(const json::Value& spec) const { call(http::Method::Post, "/__seed", spec.dump()); }
  // {"path", "status", "body", "delay_ms", "drop"} for the next request to path.
  void force(const json::Value& answer) const {
    call(http::Method::Post, "/__force", answer.dump());
  }
  void expire_tokens() const { call(http::Method::Post, "/__expire_tokens"); }
  void advance_clock(int seconds) const {
    call(http::Method::Post, "/__clock", json::Value{{"advance_seconds", seconds}}.dump());
  }
  // How the timestamp proxy answers: "token", "response", "response-status-1",
  // "response-status-2" or "other-digest".
  void set_rfc3161_mode(std::string_view mode) const {
    call(http::Method::Post, "/__rfc3161", json::Value{{"mode", mode}}.dump());
  }
  // Seeds a user without a second factor and signs it in: its access token.
  std::string access_token_for(std::string_view email) const;
  json::Value codes() const { return call(http::Method::Get, "/__codes"); }
  std::string last_code() const;
  json::Value tokens() const { return call(http::Method::Get, "/__tokens"); }
  // The newest refresh token issued to the e-mail address (lower case).
  std::string newest_refresh_token(std::string_view email) const;
  json::Value users() const { return call(http::Method::Get, "/__users"); }
  int count(std::string_view path) const;
  // Whether `path` has been asked at least `at_least` times, waiting up to
  // `within` for it: a request is counted when it arrives, before any forced
  // delay of its answer.
  bool wait_for_count(std::string_view path, int at_least, std::chrono::milliseconds within) const;
  std::vector<RecordedRequest> requests() const;

 private:
  AccountService(TempDir root, Peer peer) : root_(std::move(root)), peer_(std::move(peer)) {}
  json::Value call(http::Method method, std::string_view path, std::string_view body = "") const;

  TempDir root_;
  Peer peer_;
};

// A suite whose tests share one fake, reset before each test.
class AccountServiceTest : public virtual ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = AccountService::start();
    if (!started) {
      fake_error_ = started.error();
      return;
    }
    fake_.emplace(std::move(*started));
  }
  static void TearDownTestSuite() { fake_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(fake_) << "the fake account service did not start: " << fake_error_;
    fake_->reset();
  }

  static inline std::optional<AccountService> fake_;
  static inline std::string fake_error_;
};

}  // namespace kalvex::testing

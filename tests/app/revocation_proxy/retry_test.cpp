#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "platform/log/log.hpp"

namespace kalvex::revocation_proxy {
namespace {

using namespace std::chrono_literals;
using revocation::RevocationError;
using revocation::RevocationErrorKind;

http::Response response(int status, http::Result<Bytes> body = Bytes{}, std::string reason = "") {
  http::Response r;
  r.status = status;
  r.reason = std::move(reason);
  r.body = std::move(body);
  return r;
}

http::Error transport(std::string text) { return {http::ErrorKind::Transport, std::move(text)}; }

struct Outcome {
  revocation::RevocationResult<Bytes> result;
  int attempts = 0;
  std::vector<std::chrono::milliseconds> pauses;
};

// Runs with_retry over answers given in advance, one per attempt.
Outcome run(std::deque<http::Result<http::Response>> answers) {
  Outcome outcome;
  const Attempt attempt = [&] {
    ++outcome.attempts;
    auto next = std::move(answers.front());
    answers.pop_front();
    return next;
  };
  outcome.result =
      with_retry("crl", attempt, [&](std::chrono::milliseconds d) { outcome.pauses.push_back(d); });
  return outcome;
}

TEST(WithRetry, StopsAtTheFirstSuccessAndPausesOnlyBetweenAttempts) {
  const Outcome first = run({response(200, to_bytes("crl"))});
  EXPECT_EQ(first.result.value(), to_bytes("crl"));
  EXPECT_EQ(first.attempts, 1);
  EXPECT_TRUE(first.pauses.empty());

  const Outcome third =
      run({std::unexpected(transport("refused")), response(503), response(204, to_bytes("late"))});
  EXPECT_EQ(third.result.value(), to_bytes("late"));
  EXPECT_EQ(third.attempts, 3);
  EXPECT_THAT(third.pauses, ::testing::ElementsAre(600ms, 600ms));
}

TEST(WithRetry, ReturnsTheLastAttemptsErrorAfterThreeFailures) {
  struct Case {
    std::deque<http::Result<http::Response>> answers;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({{response(503), response(503), response(404)}, "crl status 404 Not Found"});
  cases.push_back({{response(503), response(302), std::unexpected(transport("Empty reply"))},
                   "crl: Empty reply"});
  cases.push_back({{std::unexpected(transport("x")), std::unexpected(transport("y")),
                    response(503, Bytes{}, "Busy")},
                   "crl status 503 Service Unavailable"});
  cases.push_back({{response(599, Bytes{}, "Custom"), response(599, Bytes{}, "Custom"),
                    response(599, Bytes{}, "Custom")},
                   "crl status 599 Custom"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome outcome = run(std::move(c.answers));
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().kind, RevocationErrorKind::Transport);
    EXPECT_EQ(outcome.result.error().text, c.text);
    EXPECT_EQ(outcome.attempts, 3);
    EXPECT_THAT(outcome.pauses, ::testing::ElementsAre(600ms, 600ms));
  }
}

TEST(WithRetry, DoesNotRetryABodyThatFailed) {
  const Outcome outcome =
      run({response(500), response(200, std::unexpected(transport("transfer closed")))});
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().text, "body: transfer closed");
  EXPECT_EQ(outcome.attempts, 2);
  EXPECT_THAT(outcome.pauses, ::testing::ElementsAre(600ms));
}

class Recorder : public log::Sink {
 public:
  void write(const log::Record& record) override {
    lines.push_back(std::string(log::level_name(record.level)) + " " + std::string(record.target) +
                    " " + std::string(record.message));
  }
  std::vector<std::string> lines;
};

TEST(WithRetry, LogsEachFailedAttemptAtDebugLevel) {
  auto recorder = std::make_shared<Recorder>();
  log::install(log::Filter::at(log::Level::Trace), {recorder});
  run({std::unexpected(transport("refused")), response(503), response(200)});
  log::uninstall();
  EXPECT_THAT(
      recorder->lines,
      ::testing::ElementsAre(
          R"(DEBUG revocation_proxy crl: attempt 1/3 failed: Transport("crl: refused"))",
          "DEBUG revocation_proxy crl: attempt 2/3 non-success status 503 Service Unavailable"));
}

TEST(ReadCapped, AcceptsFiveMebibytesAndNoMore) {
  struct Case {
    http::Result<Bytes> body;
    std::optional<std::size_t> size;  // none: the error below
    RevocationErrorKind kind;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({Bytes(kMaxBodyBytes), kMaxBodyBytes, {}, ""});
  cases.push_back({Bytes(kMaxBodyBytes + 1), std::nullopt, RevocationErrorKind::Malformed,
                   "response exceeds 5242880 bytes"});
  cases.push_back({std::unexpected(http::Error{http::ErrorKind::BodyTooLarge, "over"}),
                   std::nullopt, RevocationErrorKind::Malformed, "response exceeds 5242880 bytes"});
  cases.push_back({std::unexpected(http::Error{http::ErrorKind::Timeout, "Operation timed out"}),
                   std::nullopt, RevocationErrorKind::Transport, "body: Operation timed out"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = read_capped(response(200, c.body));
    if (c.size) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->size(), *c.size);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, c.kind);
      EXPECT_EQ(result.error().text, c.text);
    }
  }
}

TEST(IsHttpUrl, LooksOnlyAtTheTrimmedCaseFoldedScheme) {
  struct Case {
    std::string_view url;
    bool http;
  };
  const Case cases[] = {
      {"http://ocsp.example/", true},
      {"https://crl.example/a.crl", true},
      {"  HTTP://x\t", true},
      {"\nHttpS://", true},
      {"http:/x", false},
      {"ldap://dir.example/cn=CA?certificateRevocationList", false},
      {"ftp://x/", false},
      {"file:///etc/passwd", false},
      {"httpx://x", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_http_url(c.url), c.http) << c.url;
}

TEST(RevocationError, DebugFormNamesTheVariantAndQuotesItsText) {
  EXPECT_EQ(revocation::diagnostic(RevocationError::no_endpoint()), "NoEndpoint");
  EXPECT_EQ(
      revocation::diagnostic(RevocationError::transport("ocsp status 503 Service Unavailable")),
      R"(Transport("ocsp status 503 Service Unavailable"))");
  EXPECT_EQ(revocation::diagnostic(RevocationError::malformed("a \"quoted\"\nline")),
            R"(Malformed("a \"quoted\"\nline"))");
}

}  // namespace
}  // namespace kalvex::revocation_proxy

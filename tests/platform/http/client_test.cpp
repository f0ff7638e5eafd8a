#include "platform/http/client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file.hpp"
#include "tests/support/pki_peers.hpp"

namespace kalvex::http {
namespace {

// A plain and a TLS file server over the test PKI's folder.
class HttpClient : public testing::PkiPeersTest {
 protected:
  static void SetUpTestSuite() {
    PkiPeersTest::SetUpTestSuite();
    if (!peers_) return;
    auto tls = testing::Peer::start({.script = "crl_server.py",
                                     .args = {"--dir", peers_->pki_dir().string()},
                                     .log_file = peers_->scratch("tls") / "log",
                                     .tls = peers_->server_identity()});
    if (!tls) {
      start_error_ = tls.error();
      return;
    }
    tls_.emplace(std::move(*tls));
  }
  static void TearDownTestSuite() {
    tls_.reset();
    PkiPeersTest::TearDownTestSuite();
  }

  void SetUp() override {
    ASSERT_TRUE(peers_ && tls_) << "the loopback peers did not start: " << start_error_;
    ASSERT_TRUE(plain().clear_requests().has_value());
  }

  static testing::Peer& plain() { return peers_->crl(); }
  static testing::Peer& tls() { return *tls_; }
  static Bytes pki_file(std::string_view name) {
    return file::read_all(peers_->file(name)).value();
  }

  static Client client(Options options = {}) { return Client::create(std::move(options)).value(); }
  static Request get(std::string url) {
    Request request;
    request.url = std::move(url);
    return request;
  }

  static inline std::optional<testing::Peer> tls_;
};

TEST_F(HttpClient, GetsStatusReasonHeadersAndTheWholeBodyPlainOrChunked) {
  for (const std::string_view knobs : {"", "/chunked"}) {
    SCOPED_TRACE(knobs);
    const auto response = client().send(get(plain().url(std::string(knobs) + "/root.crl")));
    ASSERT_TRUE(response.has_value()) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, "OK");
    EXPECT_EQ(response->header("CONTENT-type"), "application/pkix-crl");
    EXPECT_EQ(response->header("Transfer-Encoding") == "chunked", !knobs.empty());
    EXPECT_EQ(response->header("X-Absent"), std::nullopt);
    EXPECT_EQ(response->body.value(), pki_file("root.crl"));
  }
}

TEST_F(HttpClient, ReportsEveryStatusWithItsReasonPhrase) {
  struct Case {
    std::string_view path;
    int status;
    std::string_view reason;
  };
  const Case cases[] = {
      {"/status-503/x", 503, "Service Unavailable"},
      {"/no-such.crl", 404, "Not Found"},
      {"/status-500/root.crl", 500, "Internal Server Error"},
      {"/redirect-302/root.crl", 302, "Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = client().send(get(plain().url(c.path)));
    ASSERT_TRUE(response.has_value()) << response.error().text;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->reason, c.reason);
  }
}

TEST_F(HttpClient, PostsTheBodyWithTheGivenHeadersAndUserAgent) {
  Request request;
  request.method = Method::Post;
  request.url = plain().url("/post-here");
  request.headers = {{"Content-Type", "application/ocsp-request"}, {"Accept", "application/x-y"}};
  request.body = Bytes(2 << 20, 0xA5);  // large enough that libcurl would ask for 100-continue
  Options options;
  options.user_agent = "kalvex-test-agent";
  ASSERT_TRUE(client(options).send(request).has_value());

  const auto requests = plain().requests();
  ASSERT_TRUE(requests.has_value()) << requests.error();
  ASSERT_EQ(requests->size(), 1u);
  const testing::RecordedRequest& seen = requests->front();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/post-here");
  EXPECT_EQ(seen.headers.at("content-type"), "application/ocsp-request");
  EXPECT_EQ(seen.headers.at("accept"), "application/x-y");
  EXPECT_EQ(seen.headers.at("user-agent"), "kalvex-test-agent");
  EXPECT_FALSE(seen.headers.contains("expect"));
  EXPECT_EQ(seen.body, request.body);

  request.body.clear();
  ASSERT_TRUE(client().send(request).has_value());
  const auto empty = plain().requests();
  ASSERT_EQ(empty->size(), 2u);
  EXPECT_EQ(empty->back().headers.at("content-length"), "0");
  EXPECT_TRUE(empty->back().body.empty());
}

TEST_F(HttpClient, PatchSendsItsBodyLikePost) {
  Request request;
  request.method = Method::Patch;
  request.url = plain().url("/patch-here");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = to_bytes(R"({"a":true})");
  ASSERT_TRUE(client().send(request).has_value());

  const auto requests = plain().requests();
  ASSERT_TRUE(requests.has_value()) << requests.error();
  ASSERT_EQ(requests->size(), 1u);
  EXPECT_EQ(requests->front().method, "PATCH");
  EXPECT_EQ(requests->front().body, request.body);
  EXPECT_FALSE(requests->front().headers.contains("expect"));
}

TEST_F(HttpClient, FollowsRedirectsOnlyWhenAsked) {
  const auto kept = client().send(get(plain().url("/redirect-302/root.crl")));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->status, 302);
  EXPECT_EQ(kept->header("location"), "/root.crl");
  EXPECT_EQ(plain().requests()->size(), 1u);

  Options following;
  following.max_redirects = 1;
  const auto followed = client(following).send(get(plain().url("/redirect-302/root.crl")));
  ASSERT_TRUE(followed.has_value());
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body.value(), pki_file("root.crl"));
  EXPECT_EQ(plain().requests()->size(), 3u);
}

TEST_F(HttpClient, HttpsOnlyRefusesPlainAddressesAndRedirectsToThem) {
  Options options;
  options.https_only = true;
  options.max_redirects = 5;
  options.ca_file = peers_->file("root.pem");
  const auto followed = client(options).send(get(tls().url("/redirect-302/redirect-301/root.crl")));
  ASSERT_TRUE(followed.has_value()) << followed.error().text;
  EXPECT_EQ(followed->body.value(), pki_file("root.crl"));

  const auto plain_address = client(options).send(get(plain().url("/root.crl")));
  ASSERT_FALSE(plain_address.has_value());
  EXPECT_EQ(plain_address.error().kind, ErrorKind::Transport);
  const auto to_plain =
      client(options).send(get(tls().url("/redirect-302/" + plain().url("/root.crl"))));
  ASSERT_FALSE(to_plain.has_value());
  EXPECT_EQ(to_plain.error().kind, ErrorKind::Transport);
  EXPECT_TRUE(plain().requests()->empty());

  options.max_redirects = 1;
  const auto too_many = client(options).send(get(tls().url("/redirect-302/redirect-302/root.crl")));
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().kind, ErrorKind::Transport);
}

TEST_F(HttpClient, CapsTheBodyAndReportsABrokenBodyBesideTheStatus) {
  Options capped;
  capped.max_body_bytes = 100'000;
  const auto at_cap = client(capped).send(get(plain().url("/bytes-100000/")));
  ASSERT_TRUE(at_cap.has_value());
  EXPECT_EQ(at_cap->body.value().size(), 100'000u);

  // Announced by Content-Length, or counted as it arrives in chunks.
  for (const std::string_view knobs : {"", "/chunked"}) {
    SCOPED_TRACE(knobs);
    const auto over_cap =
        client(capped).send(get(plain().url(std::string(knobs) + "/bytes-100001/")));
    ASSERT_TRUE(over_cap.has_value());
    EXPECT_EQ(over_cap->status, 200);
    ASSERT_FALSE(over_cap->body.has_value());
    EXPECT_EQ(over_cap->body.error().kind, ErrorKind::BodyTooLarge);
    EXPECT_EQ(over_cap->body.error().text, "response body exceeds 100000 bytes");
  }

  const auto truncated = client().send(get(plain().url("/truncate/root.crl")));
  ASSERT_TRUE(truncated.has_value());
  EXPECT_EQ(truncated->status, 200);
  ASSERT_FALSE(truncated->body.has_value());
  EXPECT_EQ(truncated->body.error().kind, ErrorKind::Transport);
  EXPECT_NE(truncated->body.error().text.find("bytes remaining"), std::string::npos)
      << truncated->body.error().text;
}

TEST_F(HttpClient, FailsWithTheLibrarysTextWhenNoResponseArrives) {
  Options quick;
  quick.total_timeout = std::chrono::milliseconds(300);
  const auto slow = client(quick).send(get(plain().url("/delay-3000/root.crl")));
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().kind, ErrorKind::Timeout);
  EXPECT_NE(slow.error().text.find("timed out"), std::string::npos) << slow.error().text;

  const auto closed = client().send(get(plain().url("/close/root.crl")));
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().kind, ErrorKind::Transport);
  EXPECT_FALSE(closed.error().text.empty());

  for (const std::string_view url : {"ftp://127.0.0.1/x", "file:///etc/hostname", "not a url"}) {
    SCOPED_TRACE(url);
    const auto refused = client().send(get(std::string(url)));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ErrorKind::Transport);
  }
}

TEST_F(HttpClient, VerifiesTheServerCertificateAndItsName) {
  Options trusting;
  trusting.ca_file = peers_->file("root.pem");
  for (const std::string_view host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const std::string url =
        "https://" + std::string(host) + ":" + std::to_string(tls().port()) + "/root.crl";
    const auto response = client(trusting).send(get(url));
    ASSERT_TRUE(response.has_value()) << response.error().text;
    EXPECT_EQ(response->body.value(), pki_file("root.crl"));
  }

  const auto unknown_root = client().send(get(tls().url("/root.crl")));
  ASSERT_FALSE(unknown_root.has_value());
  EXPECT_EQ(unknown_root.error().kind, ErrorKind::Transport);
  EXPECT_NE(unknown_root.error().text.find("certificate"), std::string::npos)
      << unknown_root.error().text;

  // The same address by another name, which the certificate does not carry.
  const auto wrong_name = client(trusting).send(
      get("https://[::ffff:127.0.0.1]:" + std::to_string(tls().port()) + "/root.crl"));
  ASSERT_FALSE(wrong_name.has_value());
  EXPECT_NE(wrong_name.error().text.find("match"), std::string::npos) << wrong_name.error().text;
}

TEST_F(HttpClient, TrustsAnExtraCaFileBesidesTheConfiguredRoots) {
  // A bundle that cannot verify the server, plus the extra file that can.
  Options options;
  options.ca_file = peers_->file("signer.pem");
  EXPECT_FALSE(client(options).send(get(tls().url("/root.crl"))).has_value());
  options.extra_ca_file = peers_->file("root.pem");
  const auto response = client(options).send(get(tls().url("/root.crl")));
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->status, 200);

  Options missing;
  missing.extra_ca_file = "/nonexistent/extra.pem";
  EXPECT_EQ(Client::create(missing).error().kind, ErrorKind::Setup);
}

// The system's roots are shared by every client of the process: roots one
// client adds must never reach another, whatever order they connect in.
TEST_F(HttpClient, KeepsEachClientsOwnRootsToItselfAcrossThreads) {
  Options extra;
  extra.extra_ca_file = peers_->file("root.pem");
  Options other_bundle;
  other_bundle.ca_file = peers_->file("signer.pem");
  const Client clients[] = {client(extra), client(), client(other_bundle)};
  std::atomic<int> answered[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int c = 0; c < 3; ++c) {
        if (clients[c].send(get(tls().url("/root.crl"))).has_value()) ++answered[c];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered[0], 4);
  EXPECT_EQ(answered[1], 0);
  EXPECT_EQ(answered[2], 0);
}

TEST_F(HttpClient, RefusesHeadersThatWouldSplitTheRequest) {
  Request request = get(plain().url("/root.crl"));
  request.headers = {{"X-Note", "a\r\nInjected: yes"}};
  const auto refused = client().send(request);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ErrorKind::Setup);
  EXPECT_TRUE(plain().requests()->empty());
}

TEST(HttpClientCreate, RefusesACaFileThatCannotBeRead) {
  Options options;
  options.ca_file = "/nonexistent/ca.pem";
  const auto client = Client::create(options);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().kind, ErrorKind::Setup);
}

}  // namespace
}  // namespace kalvex::http

/*
 * Runs the revocation fetcher over real HTTP and compares three things: the result or error, the
 * requests the peer recorded, and the pauses the fetcher asked for. Path prefixes such as
 * status-503, close, truncate or bytes-5242880 make the peer answer in a given way, so each
 * failure is produced on the wire and not by a mock. The request counts hold only because the
 * peers' logs are cleared before each test, and again for each case where a test loops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "base/file.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::revocation_proxy {
namespace {

using namespace std::chrono_literals;
using revocation::RevocationErrorKind;

// The fetcher against the loopback CRL server and OCSP responder, with its
// pauses recorded instead of slept.
class Fetcher : public testing::PkiPeersTest {
 protected:
  void SetUp() override {
    PkiPeersTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function. Without this check the
    // lines below would use peers that may not have started.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(peers_->crl().clear_requests().has_value());
    ASSERT_TRUE(peers_->ocsp().clear_requests().has_value());
  }

  // Each call builds a new fetcher, so nothing carries over between fetches except pauses_. The
  // callback holds this, which is fine because the fixture outlives the fetchers.
  HttpRevocationFetcher fetcher(std::optional<std::filesystem::path> ca_file = std::nullopt) {
    FetcherSettings settings;
    settings.pause = [this](std::chrono::milliseconds d) { pauses_.push_back(d); };
    settings.ca_file = std::move(ca_file);
    return HttpRevocationFetcher::create(std::move(settings)).value();
  }

  static std::vector<testing::RecordedRequest> requests(testing::Peer& peer) {
    auto seen = peer.requests();
    EXPECT_TRUE(seen.has_value()) << seen.error();
    // A function that returns a value cannot use ASSERT, so a failed read is recorded above and an
    // empty list returned.
    return seen.value_or(std::vector<testing::RecordedRequest>{});
  }

  static testing::PkiPeers& peers() { return *peers_; }
  static Bytes pki_file(std::string_view name) {
    return file::read_all(peers().file(name)).value();
  }

  // An OCSP request for the signer certificate, made by openssl.
  static Bytes ocsp_request() {
    const auto out = peers().scratch("ocsp") / "request.der";
    const auto made =
        testing::run(testing::openssl(),
                     {"ocsp", "-issuer", peers().file("intermediate.pem").string(), "-cert",
                      peers().file("signer.pem").string(), "-no_nonce", "-reqout", out.string()});
    EXPECT_TRUE(made && made->status.success());
    return file::read_all(out).value_or(Bytes{});
  }

  // In the order asked for; empty means that no retry took place.
  std::vector<std::chrono::milliseconds> pauses_;
};

TEST_F(Fetcher, GetsTheCrlWithItsUserAgentAndNoMore) {
  const auto crl = fetcher().fetch_crl(peers().crl_url("intermediate.crl"));
  ASSERT_TRUE(crl.has_value()) << revocation::diagnostic(crl.error());
  EXPECT_EQ(*crl, pki_file("intermediate.crl"));

  const auto seen = requests(peers().crl());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].headers.at("user-agent"), "kalvex-vivu-vevar");
  // A GET has no body, so it must not carry the content type that the OCSP POST needs.
  EXPECT_FALSE(seen[0].headers.contains("content-type"));
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(Fetcher, PostsTheOcspRequestUnchangedAndReturnsTheAnswer) {
  const Bytes request = ocsp_request();
  const auto answer = fetcher().fetch_ocsp(peers().ocsp_url(), request);
  ASSERT_TRUE(answer.has_value()) << revocation::diagnostic(answer.error());

  const auto seen = requests(peers().ocsp());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, request);
  EXPECT_EQ(seen[0].headers.at("content-type"), "application/ocsp-request");
  EXPECT_EQ(seen[0].headers.at("accept"), "application/ocsp-response");
  EXPECT_EQ(seen[0].headers.at("user-agent"), "kalvex-vivu-vevar");

  // openssl decodes the returned bytes, which shows that the body arrived whole. -noverify skips
  // the signature check, as only the certificate status matters here.
  const auto response_file = peers().scratch("ocsp") / "response.der";
  ASSERT_TRUE(file::write_all(response_file, *answer).has_value());
  const auto text = testing::run(
      testing::openssl(), {"ocsp", "-respin", response_file.string(), "-resp_text", "-noverify"});
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->out.find("Cert Status: good"), std::string::npos) << text->out;
}

TEST_F(Fetcher, RefusesOtherSchemesWithoutSendingAnything) {
  // The port of the live CRL server, so a request sent despite the scheme would show up in its
  // log.
  const std::string port = std::to_string(peers().crl().port());
  // The explicit std::string values give all elements one type, which a braced list in a range-for
  // needs.
  for (const std::string& url :
       {"ldap://127.0.0.1:" + port + "/cn=CA", "ftp://127.0.0.1:" + port + "/a.crl",
        std::string("file:///etc/hostname"), std::string("")}) {
    SCOPED_TRACE(url);
    const auto crl = fetcher().fetch_crl(url);
    ASSERT_FALSE(crl.has_value());
    EXPECT_EQ(crl.error().kind, RevocationErrorKind::NoEndpoint);
    const auto ocsp = fetcher().fetch_ocsp(url, to_bytes("request"));
    ASSERT_FALSE(ocsp.has_value());
    EXPECT_EQ(ocsp.error().kind, RevocationErrorKind::NoEndpoint);
  }
  EXPECT_TRUE(requests(peers().crl()).empty());
  EXPECT_TRUE(pauses_.empty());
}

// Three attempts have two pauses between them and none after the last. Every status here is
// retried, even 404 and the redirects.
TEST_F(Fetcher, TriesThreeTimes600msApartAndFollowsNoRedirect) {
  struct Case {
    bool ocsp;
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {false, "/status-503/intermediate.crl", "crl status 503 Service Unavailable"},
      {false, "/missing.crl", "crl status 404 Not Found"},
      {false, "/redirect-302/intermediate.crl", "crl status 302 Found"},
      {true, "/status-503/", "ocsp status 503 Service Unavailable"},
      {true, "/redirect-307/", "ocsp status 307 Temporary Redirect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The fixture lives through the whole loop, so the pauses of the previous case would otherwise
    // be counted again.
    pauses_.clear();
    testing::Peer& peer = c.ocsp ? peers().ocsp() : peers().crl();
    ASSERT_TRUE(peer.clear_requests().has_value());
    const auto result = c.ocsp ? fetcher().fetch_ocsp(peer.url(c.path), ocsp_request())
                               : fetcher().fetch_crl(peer.url(c.path));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, RevocationErrorKind::Transport);
    EXPECT_EQ(result.error().text, c.text);
    EXPECT_THAT(pauses_, ::testing::ElementsAre(600ms, 600ms));
    const auto seen = requests(peer);
    ASSERT_EQ(seen.size(), 3u);
    // A followed redirect would show up as a request for a different path.
    for (const auto& request : seen) EXPECT_EQ(request.path, c.path);
  }
}

TEST_F(Fetcher, RetriesAConnectionThatGivesNoAnswer) {
  const auto crl = fetcher().fetch_crl(peers().crl_url("close/intermediate.crl"));
  ASSERT_FALSE(crl.has_value());
  EXPECT_EQ(crl.error().kind, RevocationErrorKind::Transport);
  // What follows the prefix comes from the HTTP library, so only the prefix is fixed.
  EXPECT_THAT(crl.error().text, ::testing::StartsWith("crl: "));
  EXPECT_EQ(requests(peers().crl()).size(), 3u);
  EXPECT_THAT(pauses_, ::testing::ElementsAre(600ms, 600ms));
}

TEST_F(Fetcher, TakesFiveMebibytesAndRefusesMoreWithoutRetrying) {
  // 5,242,880 is 5 * 1024 * 1024 and is still accepted; one byte more is refused.
  const auto at_cap = fetcher().fetch_crl(peers().crl_url("bytes-5242880/"));
  ASSERT_TRUE(at_cap.has_value()) << revocation::diagnostic(at_cap.error());
  EXPECT_EQ(at_cap->size(), 5'242'880u);

  const auto over = fetcher().fetch_crl(peers().crl_url("bytes-5242881/"));
  ASSERT_FALSE(over.has_value());
  // Malformed, not Transport: asking again would bring the same oversized answer.
  EXPECT_EQ(over.error().kind, RevocationErrorKind::Malformed);
  EXPECT_EQ(over.error().text, "response exceeds 5242880 bytes");

  // The answer begins but its body is cut short. This is a Transport error, yet unlike a bad
  // status or a closed connection it is not retried.
  const auto broken = fetcher().fetch_crl(peers().crl_url("truncate/intermediate.crl"));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().kind, RevocationErrorKind::Transport);
  EXPECT_THAT(broken.error().text, ::testing::StartsWith("body: "));

  // Three fetches made three requests, one each, so neither failure led to a second attempt.
  EXPECT_EQ(requests(peers().crl()).size(), 3u);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(Fetcher, VerifiesTheServerOverHttps) {
  // A second CRL server, this time with a TLS identity that chains to the test root.
  auto tls = testing::Peer::start({.script = "crl_server.py",
                                   .args = {"--dir", peers().pki_dir().string()},
                                   .log_file = peers().scratch("tls") / "log",
                                   .tls = peers().server_identity()});
  ASSERT_TRUE(tls.has_value()) << tls.error();
  const std::string url = tls->url("/root.crl");

  const auto trusted = fetcher(peers().file("root.pem")).fetch_crl(url);
  ASSERT_TRUE(trusted.has_value()) << revocation::diagnostic(trusted.error());
  EXPECT_EQ(*trusted, pki_file("root.crl"));

  // Without the CA file the test root is unknown, so the same URL fails in the handshake. The
  // check for "certificate" rules out an unrelated connection failure.
  const auto untrusted = fetcher().fetch_crl(url);
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_THAT(untrusted.error().text, ::testing::StartsWith("crl: "));
  EXPECT_THAT(untrusted.error().text, ::testing::HasSubstr("certificate"));
}

// Needs no peers, hence a plain TEST. A CA file that cannot be loaded is reported by create
// itself, not by the first fetch.
TEST(FetcherCreate, ReportsAClientThatCannotBeBuilt) {
  FetcherSettings settings;
  settings.ca_file = "/nonexistent/ca.pem";
  const auto fetcher = HttpRevocationFetcher::create(std::move(settings));
  ASSERT_FALSE(fetcher.has_value());
  EXPECT_EQ(fetcher.error().kind, RevocationErrorKind::Transport);
  EXPECT_THAT(fetcher.error().text, ::testing::StartsWith("client build: "));
}

}  // namespace
}  // namespace kalvex::revocation_proxy

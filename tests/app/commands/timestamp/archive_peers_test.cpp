// Document timestamps through the Direct archive client at the loopback
// authority, over plain HTTP and over TLS.
#include <gtest/gtest.h>

#include "app/commands/timestamp/archive_choice.hpp"
#include "app/tsa_config/reply_check.hpp"
#include "base/hex.hpp"
#include "core/tsp/tsa.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/pki_peers.hpp"

namespace kalvex::testing {
namespace {

using commands::timestamp::DirectArchive;
using commands::timestamp::into_client;

// Runs two authorities side by side: the plain HTTP one that PkiPeersTest provides and a TLS front
// started here with the same PKI directory. Both last for the whole suite and record the requests
// they get.
class DirectArchivePeers : public PkiPeersTest {
 protected:
  static void SetUpTestSuite() {
    PkiPeersTest::SetUpTestSuite();
    // Without the base peers there is no PKI directory or identity to start from, so tls_ stays
    // empty.
    if (!peers_) return;
    auto tls = Peer::start({.script = "tsa_front.py",
                            .args = {"--pki", peers_->pki_dir().string(), "--work",
                                     peers_->scratch("tls-tsa").string()},
                            .log_file = peers_->scratch("tls-tsa") / "peer.log",
                            .tls = peers_->server_identity()});
    if (tls) tls_.emplace(std::move(*tls));
  }
  static void TearDownTestSuite() {
    // The TLS peer stops first, because its log and work directory lie in the scratch space of
    // peers_.
    tls_.reset();
    PkiPeersTest::TearDownTestSuite();
  }
  void SetUp() override {
    PkiPeersTest::SetUp();
    // A suite setup that failed to start the TLS peer shows up here, before a test dereferences
    // tls_.
    ASSERT_TRUE(tls_) << "the TLS authority did not start";
  }

  // Asks the choice's client for a timestamp of a fixed digest.
  static tsp::TsaResult<Bytes> stamp(DirectArchive choice) {
    // The test identity's CA file is passed along so that the client can verify the TLS peer's
    // certificate.
    auto client = into_client(std::move(choice), {peers_->server_identity().ca_file});
    // A client that cannot be built is turned into a transport error, so callers handle one error
    // type.
    if (!client) return std::unexpected(tsp::TsaError::transport(client.error()));
    return (*client)->request_timestamp(tsp::build_tsq(digest()).value());
  }
  static std::array<std::uint8_t, 32> digest() { return crypto::sha256(as_bytes("document")); }
  static tsa_credential::TsaCredential credential() {
    return {"ali", SecretBuffer(as_bytes("parola"))};
  }

  static inline std::optional<Peer> tls_;
};

TEST_F(DirectArchivePeers, ADocumentTimestampComesOverHttpAndTls) {
  for (const std::string& url : {peers_->tsa_url("archive"), tls_->url("/archive")}) {
    const auto tsr = stamp({url, std::nullopt});
    ASSERT_TRUE(tsr) << url << ": " << tsp::display(tsr.error());
    // The reply must fit the digest that was sent; a well-formed reply for other data would not
    // do.
    EXPECT_TRUE(tsa_config::reply_binds(*tsr, digest())) << url;
  }
  EXPECT_EQ(tsp::diagnostic(stamp({peers_->tsa_url("status-503/"), std::nullopt}).error()),
            "Transport(\"http status: HTTP/1.1 503 Service Unavailable\")");
}

TEST_F(DirectArchivePeers, TheSignatureAuthoritysCredentialGoesOverTlsOnly) {
  // The path tells the authority which credential to expect, as the hex of "ali:parola". The
  // header checked below carries the same bytes in base64.
  const std::string path = "/basic/" + hex::encode(as_bytes("ali:parola"));
  const auto tsr = stamp({tls_->url(path), credential()});
  ASSERT_TRUE(tsr) << tsp::display(tsr.error());
  EXPECT_TRUE(tsa_config::reply_binds(*tsr, digest()));
  const auto sent = tls_->requests().value();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().headers.at("authorization"), "Basic YWxpOnBhcm9sYQ==");
  EXPECT_EQ(tsp::diagnostic(stamp({tls_->url("/status-401/"), credential()}).error()),
            "Transport(\"archive TSA_AUTH_FAILED\")");

  // Over plain HTTP the credential stays home, and the authority refuses.
  ASSERT_TRUE(peers_->tsa().clear_requests());
  // tsa_url takes its path without the leading slash, unlike url of the TLS peer, hence substr(1).
  EXPECT_FALSE(stamp({peers_->tsa_url(path.substr(1)), credential()}));
  const auto plain = peers_->tsa().requests().value();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain[0].headers.contains("authorization"));
}

}  // namespace
}  // namespace kalvex::testing

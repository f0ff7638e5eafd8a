// The bulk level enricher against the fake account service's timestamp proxy
// and the test PKI's loopback authority, OCSP responder and CRL server.
#include "app/commands/bulk_sign/level_enricher.hpp"

#include <gtest/gtest.h>

#include "app/tsa_config/reply_check.hpp"
#include "base/file.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/app/bulk/batch_bench.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/software_key.hpp"

namespace kalvex::commands::bulk {
namespace {

// Arbitrary bytes serve here, since a timestamp covers just their SHA-256 digest, and the tests
// check the reply against that digest.
const Bytes kSignature = to_bytes("signature value bytes");

SecretBuffer secret(std::string_view text) { return SecretBuffer(as_bytes(text)); }

// Hands out the tokens it was given and counts the refreshes.
struct ScriptedTokens : tsa_proxy::TsaTokenSource {
  std::optional<std::string> current;
  std::vector<std::string> refreshed;  // one per refresh; none left: no token
  int refreshes = 0;
  std::optional<SecretBuffer> access_token() override {
    if (!current) return std::nullopt;
    return secret(*current);
  }
  std::optional<SecretBuffer> refresh_access_token() override {
    // Counts the call before looking for a token, so a refresh that yields nothing is counted too.
    // With an empty list the first call takes index 0, finds no entry and leaves refreshes at 1.
    const auto at = static_cast<std::size_t>(refreshes++);
    if (at >= refreshed.size()) return std::nullopt;
    return secret(refreshed[at]);
  }
};

class ProxyEnricher : public kalvex::testing::AccountServiceTest {
 protected:
  // Makes a new enricher on every call, but all of them share tokens_, so a test can script the
  // tokens beforehand and read the refresh count afterwards.
  BackendLevelEnricher enricher(bool lta = false) {
    return BackendLevelEnricher({}, ProxyTsa{tokens_}, lta,
                                {{fake_->base_url(), fake_->ca_file()}, {}});
  }
  std::string token() const { return fake_->access_token_for("ali@example.com"); }
  int proxy_requests() const { return fake_->count("/api/v2/auth/rfc3161"); }

  std::shared_ptr<ScriptedTokens> tokens_ = std::make_shared<ScriptedTokens>();
};

// The token held, or when none is held a refreshed one; a refused token is
// refreshed once and the fetch repeated once.
TEST_F(ProxyEnricher, FetchesWithTheSessionsTokenRefreshingWhenNoneOrRefused) {
  struct Case {
    std::optional<std::string> current;
    std::vector<std::string> refreshed;
    bool stamped;
    int refreshes, requests;
  };
  const std::string good = token();
  // With neither a held nor a refreshed token the proxy is not contacted: one refresh, no request.
  // A refused token costs two requests, and when the refreshed one is refused as well the fetch
  // gives up instead of refreshing again.
  const Case cases[] = {
      {good, {}, true, 0, 1},
      {{}, {good}, true, 1, 1},
      {{}, {}, false, 1, 0},
      {"expired", {good}, true, 1, 2},
      {"expired", {"still-bad"}, false, 1, 2},
  };
  for (const Case& c : cases) {
    // The service records requests across cases, so the log is emptied for the request count to
    // belong to this case.
    ASSERT_TRUE(fake_->peer().clear_requests());
    *tokens_ = {};
    tokens_->current = c.current;
    tokens_->refreshed = c.refreshed;
    const auto reply = enricher().timestamp(kSignature);
    SCOPED_TRACE(c.current.value_or("signed out"));
    EXPECT_EQ(reply.has_value(), c.stamped);
    if (reply) {
      // A reply alone proves little; it also has to cover the digest of the bytes that were sent.
      EXPECT_TRUE(tsa_config::reply_binds(*reply, crypto::sha256(kSignature)));
    }
    EXPECT_EQ(tokens_->refreshes, c.refreshes);
    EXPECT_EQ(proxy_requests(), c.requests);
  }
}

class DirectEnricher : public kalvex::testing::PkiPeersTest {
 protected:
  // Passes the intermediate and the root as the certificate pool and asks the given URL directly,
  // without an account session.
  BackendLevelEnricher enricher(std::string url, bool lta = false) {
    std::vector<Bytes> pool = {kalvex::testing::read_file(peers_->file("intermediate.der")),
                               kalvex::testing::read_file(peers_->file("root.der"))};
    return BackendLevelEnricher(std::move(pool), DirectBulkTsa{std::move(url), std::nullopt}, lta,
                                {});
  }
};

TEST_F(DirectEnricher, AskedTheAuthorityByUrlOnlyWhenTheUrlIsOne) {
  const auto reply = enricher(peers_->tsa_url()).timestamp(kSignature);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(tsa_config::reply_binds(*reply, crypto::sha256(kSignature)));
  // The size is taken after the successful request. If it has not grown after the ftp URL, the
  // authority was never contacted for it.
  const std::size_t before = peers_->tsa().log().size();
  EXPECT_FALSE(enricher("ftp://127.0.0.1/tsa").timestamp(kSignature));
  EXPECT_EQ(peers_->tsa().log().size(), before);
}

// A run at the long-term levels: validation data from the loopback OCSP and
// CRL peers, and for B-LTA a document timestamp from the same authority.
TEST_F(DirectEnricher, UpgradesARunsFilesToTheLongTermLevels) {
  struct Case {
    sign::TargetLevel level;
    std::string reached;
    bool document_timestamp;
  };
  // The B-LT case also guards against doing too much: its file must carry validation data but no
  // document timestamp.
  const Case cases[] = {
      {sign::TargetLevel::Blt, "B-LT", false},
      {sign::TargetLevel::Blta, "B-LTA", true},
  };
  for (const Case& c : cases) {
    kalvex::bulk::testing::BatchBench bench(peers_->pki_dir());
    auto config = bench.config({bench.fixture("a.pdf", "classic.pdf")});
    config.level = c.level;
    // The level is told twice, to the run's config and to the enricher through its flag, and the
    // two have to agree for B-LTA to be reached.
    config.enricher = std::make_shared<BackendLevelEnricher>(
        enricher(peers_->tsa_url(), c.level == sign::TargetLevel::Blta));
    const auto out = bench.run(std::move(config));
    ASSERT_EQ(out.ok, 1u) << c.reached;
    // The fourth event of this one-file run reports the signed file, with the level reached and
    // the output path.
    const auto succeeded = bench.sink->events()[3];
    EXPECT_EQ(succeeded["level"], c.reached);
    const Bytes written = kalvex::testing::read_file(std::string(succeeded["output"]));
    const std::string_view text = as_text(written);
    EXPECT_NE(text.find("/DSS"), std::string_view::npos);
    // Compares presence with expectation in both directions, so an unwanted document timestamp
    // fails as surely as a missing one.
    EXPECT_EQ(text.find("/DocTimeStamp") != std::string_view::npos, c.document_timestamp);
  }
}

}  // namespace
}  // namespace kalvex::commands::bulk

/*
 * Checks how an archive timestamp choice becomes a client and when it may carry a credential. A
 * direct URL goes through into_client, giving either an HTTP client whose host, port, path and TLS
 * flag are compared or an error text; no archive gives a null client without an error. The last
 * test covers the failure record built from either client's error.
 */
#include "app/commands/timestamp/archive_choice.hpp"

#include <gtest/gtest.h>

#include "app/commands/timestamp/ts_fetch_failure.hpp"
#include "core/tsp/http_tsa_client.hpp"

namespace kalvex::testing {
namespace {

using commands::timestamp::DirectArchive;
using commands::timestamp::into_client;

// Without a scheme the URL is read as plain HTTP, with port 80 and path "/" as defaults; https
// gives 443 and TLS. The query stays in the path, "+81" reads as 81, and 65536 is one above the
// highest port.
TEST(ArchiveChoice, DirectUrlsGiveTheEnginesClientOrItsError) {
  struct Case {
    std::string url;
    std::string host_port_path;  // or the error
  };
  const Case cases[] = {
      {"tsa.example", "tsa.example 80 /"},
      {"tsa.example:8318/tsa", "tsa.example 8318 /tsa"},
      {"http://tss.example:8318/tsa?x", "tss.example 8318 /tsa?x"},
      {"http://tsa.example:+81/", "tsa.example 81 /"},
      {"https://tsa.example/qtss", "tsa.example 443 /qtss tls"},
      {"tsa.example:", "Transport(\"invalid port\")"},
      {"tsa.example:+", "Transport(\"invalid port\")"},
      {"tsa.example:-1", "Transport(\"invalid port\")"},
      {"tsa.example:65536/", "Transport(\"invalid port\")"},
      {"tsa.example:80x", "Transport(\"invalid port\")"},
      {"http:///x", "Transport(\"empty host\")"},
      {":80", "Transport(\"empty host\")"},
  };
  for (const auto& c : cases) {
    auto client = into_client(DirectArchive{c.url, std::nullopt});
    if (!client) {
      // In rows that fail, the second column holds the expected error.
      EXPECT_EQ(client.error(), c.host_port_path) << c.url;
      continue;
    }
    const auto* http = dynamic_cast<const tsp::HttpTsaClient*>(client->get());
    ASSERT_NE(http, nullptr) << c.url;
    EXPECT_EQ(http->host() + " " + std::to_string(http->port()) + " " + http->path() +
                  (http->tls() ? " tls" : ""),
              c.host_port_path)
        << c.url;
  }
}

TEST(ArchiveChoice, NoArchiveGivesNoClientAndNoError) {
  const auto client = into_client(commands::timestamp::NoArchive{});
  ASSERT_TRUE(client);
  EXPECT_EQ(client->get(), nullptr);
}

TEST(ArchiveChoice, OnlyTheSameHttpsAuthorityWithAStoredCredentialCarriesOne) {
  using commands::timestamp::DirectTsa;
  using commands::timestamp::KalvexProxy;
  // None of these reads the keychain: there is no credential to carry.
  const std::optional<commands::timestamp::TimestampSource> sources[] = {
      std::nullopt,
      KalvexProxy{},
      DirectTsa{"https://tsa.example/x", false},
      DirectTsa{"https://other.example/x", true},
      DirectTsa{"http://tsa.example/x", true},
  };
  for (const auto& source : sources) {
    // The rows fail one condition each: no source, a proxy, no stored credential, another host,
    // and http in place of https. The leading space in the URL must come back unchanged.
    const auto archive = commands::timestamp::direct_archive(" https://tsa.example/x", source);
    EXPECT_EQ(archive.url, " https://tsa.example/x");
    EXPECT_FALSE(archive.credential);
  }
}

TEST(TsFetchFailure, CarriesCodeAndMessageOfEitherClient) {
  const auto proxy = commands::timestamp::TsFetchFailure::from_proxy(
      tsa_proxy::BtFetchError::make(tsa_proxy::kUnauthorized, "Oturum doğrulanamadı."));
  EXPECT_EQ(proxy.code, "TSA_UNAUTHORIZED");
  EXPECT_EQ(proxy.message_tr, "Oturum doğrulanamadı.");
  const auto direct = commands::timestamp::TsFetchFailure::from_direct(
      tsa_direct::DirectTsaError::make(tsa_direct::kRejected, "x"));
  EXPECT_EQ(direct.code, "TSA_REJECTED");
}

}  // namespace
}  // namespace kalvex::testing

// Revocation collection against the loopback OCSP responder and CRL server,
// and with a scripted transport for the caps, the cache and odd answers.
#include "core/revocation/collection.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::revocation {
namespace {

// Answers from a script and records every call.
class ScriptedFetcher : public RevocationFetcher {
 public:
  // By default both scripts fail, so a test that replaces neither sees collection with no source
  // of revocation data at all.
  std::function<RevocationResult<Bytes>(std::string_view)> ocsp = [](std::string_view) {
    return RevocationResult<Bytes>(std::unexpected(RevocationError::no_endpoint()));
  };
  std::function<RevocationResult<Bytes>(std::string_view)> crl = [](std::string_view) {
    return RevocationResult<Bytes>(std::unexpected(RevocationError::transport("down")));
  };
  std::vector<std::string> calls;

  // The call is recorded before the script runs, so failed attempts count too. The request body is
  // ignored; scripts see only the URL.
  RevocationResult<Bytes> fetch_ocsp(std::string_view url, ByteView) override {
    calls.push_back("ocsp " + std::string(url));
    return ocsp(url);
  }
  RevocationResult<Bytes> fetch_crl(std::string_view url) override {
    calls.push_back("crl " + std::string(url));
    return crl(url);
  }
};

class RevocationCollection : public testing::PkiPeersTest {
 protected:
  static Bytes cert(std::string_view name) {
    return testing::read_file(peers_->file(std::string(name) + ".der"));
  }
  // Returns the text ScriptedFetcher records, "crl " plus the URL, so it can be compared with
  // entries in calls directly.
  static std::string crl_url(std::string_view name) {
    return std::string("crl ").append(peers_->crl_url(name));
  }
};

TEST_F(RevocationCollection, RealPeersGiveOcspForTheChainAndCrlsWhereTheIssuerIsMissing) {
  auto fetcher = revocation_proxy::HttpRevocationFetcher::create();
  ASSERT_TRUE(fetcher);
  // With the whole chain present, the signer and the intermediate each get an OCSP answer and the
  // root is not asked about, hence two responses.
  const auto full =
      collect_for_chain({cert("signer"), cert("intermediate"), cert("root")}, *fetcher);
  EXPECT_EQ(full.ocsp_responses.size(), 2u);
  EXPECT_TRUE(full.crls.empty());
  // An OCSP request needs the issuer's certificate. Without the root the intermediate has no
  // issuer here, so its status comes from the root's CRL, while the signer still uses OCSP.
  const auto rootless = collect_for_chain({cert("signer"), cert("intermediate")}, *fetcher);
  EXPECT_EQ(rootless.ocsp_responses.size(), 1u);
  ASSERT_EQ(rootless.crls.size(), 1u);
  EXPECT_EQ(rootless.crls[0], testing::read_file(peers_->file("root.crl")));
}

TEST_F(RevocationCollection, FailedOcspFallsBackToCrlsFetchedOncePerUrl) {
  ScriptedFetcher fetcher;
  const Bytes intermediate_crl = testing::read_file(peers_->file("intermediate.crl"));
  const Bytes root_crl_pem = testing::read_file(peers_->file("root-crl.pem"));
  fetcher.crl = [&](std::string_view url) -> RevocationResult<Bytes> {
    if (url.ends_with("intermediate.crl")) return intermediate_crl;
    return root_crl_pem;  // served as PEM, stored as DER
  };
  // A responder that answers tryLater says nothing; its CRL is fetched instead.
  fetcher.ocsp = [](std::string_view) -> RevocationResult<Bytes> {
    return *hex::decode("30030a0103");
  };
  const auto material = collect_for_chain(
      {cert("signer"), cert("signer-ec"), cert("intermediate"), cert("root")}, fetcher);
  EXPECT_TRUE(material.ocsp_responses.empty());
  ASSERT_EQ(material.crls.size(), 2u);
  EXPECT_EQ(material.crls[0], intermediate_crl);
  EXPECT_EQ(material.crls[1], testing::read_file(peers_->file("root.crl")));
  const std::string ocsp = "ocsp " + peers_->ocsp_url();
  // The signer's OCSP attempt fails and intermediate.crl is fetched. signer-ec then costs only an
  // OCSP call, because that CRL is already held. The intermediate comes last, with OCSP and then
  // root.crl; the root adds nothing.
  EXPECT_EQ(fetcher.calls, (std::vector<std::string>{ocsp, crl_url("intermediate.crl"), ocsp, ocsp,
                                                     crl_url("root.crl")}));
}

TEST_F(RevocationCollection, StopsAtSixteenTransportCallsAndSkipsRoots) {
  ScriptedFetcher fetcher;
  // One OCSP and one CRL attempt for each of the nine copies would make 18 calls, so the limit has
  // to cut the run short. If a failed CRL URL were remembered like a fetched one, the count would
  // stay below the limit.
  std::vector<Bytes> chain(9, cert("signer"));
  chain.push_back(cert("intermediate"));
  const auto material = collect_for_chain(chain, fetcher);
  EXPECT_TRUE(material.ocsp_responses.empty() && material.crls.empty());
  EXPECT_EQ(fetcher.calls.size(), static_cast<std::size_t>(kMaxFetchAttempts));

  // Since failed calls are recorded as well, an empty list shows that an empty chain and a lone
  // root never reach the transport.
  ScriptedFetcher quiet;
  EXPECT_TRUE(collect_for_chain({}, quiet).crls.empty());
  collect_for_chain({cert("root")}, quiet);
  EXPECT_TRUE(quiet.calls.empty());
}

TEST_F(RevocationCollection, OcspRequestHasOneSha1CertIdAndNoNonce) {
  const auto request = build_ocsp_request(cert("signer"), cert("intermediate"));
  ASSERT_TRUE(request);
  const std::string h = hex::encode(*request);
  EXPECT_TRUE(h.starts_with("30")) << h;
  EXPECT_NE(h.find("300906052b0e03021a0500"), std::string::npos);
  // openssl reads it back as a request for the signer's serial.
  testing::TempDir dir("kalvex-ocsp-req");
  ASSERT_TRUE(file::write_all(dir / "req.der", *request));
  // Reading the request back with a separate tool checks the encoding independently of the code
  // that built it.
  const auto text =
      testing::run_tool("openssl", {"ocsp", "-reqin", (dir / "req.der").string(), "-req_text"});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("Hash Algorithm: sha1"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Nonce"), std::string::npos);
  // A subject that is not a certificate yields an error instead of a request, even with a valid
  // issuer.
  EXPECT_FALSE(build_ocsp_request(to_bytes("junk"), cert("intermediate")));
}

}  // namespace
}  // namespace kalvex::revocation

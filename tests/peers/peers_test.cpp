/*
 * Exercises a timestamp authority, an OCSP responder and a CRL server over HTTP. Requests go out
 * through the fixture's own client or through the openssl command-line tool, and openssl's printed
 * words are the independent judge of what comes back. Extra path segments on a peer's URL select
 * faults such as an error status or a rejected request. The last test stands apart from the
 * fixture and starts a peer of its own that must fail.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/file.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {
namespace {

class Peers : public PkiPeersTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function, so it has to be looked
    // for before going on.
    PkiPeersTest::SetUp();
    if (HasFatalFailure()) return;
    client_ = http::Client::create({}).value();
  }

  static PkiPeers& peers() { return *peers_; }
  static std::string pki(std::string_view name) { return peers().file(name).string(); }

  // Joins both output streams, and gives the error text when the run yields no result, so a failed
  // search can show what went wrong. The exit status is not examined; callers judge by the text
  // alone.
  static std::string openssl_out(std::vector<std::string> args) {
    const auto done = run(openssl(), std::move(args));
    return done ? done->out + done->err : done.error();
  }

  // A transport failure is recorded without ending the test, which goes on with an empty Response.
  // An HTTP error status is no failure here, so tests can assert a 500.
  http::Response post(const std::string& url, const Bytes& body, std::string content_type) {
    http::Request request;
    request.method = http::Method::Post;
    request.url = url;
    request.headers = {{"Content-Type", std::move(content_type)}};
    request.body = body;
    auto response = client_->send(request);
    EXPECT_TRUE(response.has_value()) << response.error().text;
    return response.value_or(http::Response{});
  }

  http::Response get(const std::string& url) {
    http::Request request;
    request.url = url;
    auto response = client_->send(request);
    EXPECT_TRUE(response.has_value()) << response.error().text;
    return response.value_or(http::Response{});
  }

  // A SHA-256 TimeStampReq asking for the certificate, as a file and as bytes.
  std::pair<std::string, Bytes> make_query(std::string_view name) {
    const auto dir = peers().scratch(name);
    const std::string data = (dir / "data").string();
    const std::string query = (dir / "query.tsq").string();
    // The name doubles as the data to be hashed, so queries with different names carry different
    // digests. A query that cannot be read back becomes an empty body.
    EXPECT_TRUE(file::write_all(data, as_bytes(name)).has_value());
    openssl_out({"ts", "-query", "-data", data, "-sha256", "-cert", "-out", query});
    return {query, file::read_all(query).value_or(Bytes{})};
  }

  // Empty until SetUp has filled it, so post and get belong in test bodies.
  std::optional<http::Client> client_;
};

TEST_F(Peers, TimestampAuthorityRepliesWithTokensThatOpensslVerifies) {
  for (const std::string_view knobs : {"", "chunked/"}) {
    SCOPED_TRACE(knobs);
    const auto [query_file, query] = make_query(knobs.empty() ? "plain" : "chunked");
    const http::Response reply = post(peers().tsa_url(knobs), query, "application/timestamp-query");
    ASSERT_EQ(reply.status, 200) << peers().tsa().log();
    EXPECT_EQ(reply.header("content-type"), "application/timestamp-reply");
    // Compares two truths: the chunked header must be there with the knob and absent without it.
    EXPECT_EQ(reply.header("transfer-encoding") == "chunked", !knobs.empty());
    const std::string reply_file = query_file + ".tsr";
    ASSERT_TRUE(file::write_all(reply_file, reply.body.value()).has_value());
    EXPECT_NE(openssl_out({"ts", "-verify", "-in", reply_file, "-queryfile", query_file, "-CAfile",
                           pki("root.pem"), "-untrusted", pki("chain.pem")})
                  .find("Verification: OK"),
              std::string::npos);
  }
}

// One query serves all four faults, so the differences between the replies come from the path.
TEST_F(Peers, TimestampAuthorityFailsOnRequest) {
  const auto [query_file, query] = make_query("failing");
  EXPECT_EQ(post(peers().tsa_url("status-500/"), query, "application/timestamp-query").status, 500);

  const http::Response garbage =
      post(peers().tsa_url("garbage/"), query, "application/timestamp-query");
  EXPECT_EQ(garbage.status, 200);
  EXPECT_EQ(garbage.body.value().front(), 't');  // text, where DER would begin with a SEQUENCE

  const std::string rejected_file = query_file + ".rejected";
  ASSERT_TRUE(
      file::write_all(
          rejected_file,
          post(peers().tsa_url("reject"), query, "application/timestamp-query").body.value())
          .has_value());
  // Printed with -reply and not -verify, because a rejected response carries no token to verify.
  EXPECT_NE(openssl_out({"ts", "-reply", "-in", rejected_file, "-text"}).find("Status: Rejected."),
            std::string::npos);

  const std::string other_file = query_file + ".other";
  ASSERT_TRUE(
      file::write_all(
          other_file,
          post(peers().tsa_url("other-digest"), query, "application/timestamp-query").body.value())
          .has_value());
  // The arguments match those for a good reply; the exact message tells a wrong digest from a
  // broken signature or chain.
  EXPECT_NE(openssl_out({"ts", "-verify", "-in", other_file, "-queryfile", query_file, "-CAfile",
                         pki("root.pem"), "-untrusted", pki("chain.pem")})
                .find("message imprint mismatch"),
            std::string::npos);
}

TEST_F(Peers, CertificatesNameTheOcspResponderAndTheCrlServer) {
  // Exact equality, newline included, means that the certificate names this one responder and
  // nothing else.
  EXPECT_EQ(openssl_out({"x509", "-in", pki("signer.pem"), "-noout", "-ocsp_uri"}),
            peers().ocsp_url() + "\n");
  EXPECT_NE(
      openssl_out({"x509", "-in", pki("signer.pem"), "-noout", "-ext", "crlDistributionPoints"})
          .find("URI:" + peers().crl_url("intermediate.crl")),
      std::string::npos);
  // Each certificate points at its issuer's list: the signer at intermediate.crl, the intermediate
  // at root.crl.
  EXPECT_NE(openssl_out(
                {"x509", "-in", pki("intermediate.pem"), "-noout", "-ext", "crlDistributionPoints"})
                .find("URI:" + peers().crl_url("root.crl")),
            std::string::npos);
}

TEST_F(Peers, OcspResponderAnswersGoodAndRevokedForBothCas) {
  struct Case {
    std::string_view issuer, cert, status;
  };
  const Case cases[] = {
      {"intermediate.pem", "signer.pem", "good"},
      {"intermediate.pem", "signer-revoked.pem", "revoked"},
      {"root.pem", "intermediate.pem", "good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cert);
    // openssl pairs a certificate with the issuer given before it, so -issuer must precede -cert.
    const std::string out = openssl_out({"ocsp", "-issuer", pki(c.issuer), "-cert", pki(c.cert),
                                         "-url", peers().ocsp_url(), "-CAfile", pki("root.pem"),
                                         "-verify_other", pki("chain.pem")});
    EXPECT_NE(out.find("Response verify OK"), std::string::npos) << out;
    // openssl prints the certificate's path before its status, so searching for both together ties
    // the answer to the right certificate.
    EXPECT_NE(out.find(pki(c.cert) + ": " + std::string(c.status)), std::string::npos) << out;
  }
}

TEST_F(Peers, OcspResponderAnswersTheStatusesItIsToldTo) {
  struct Case {
    std::string_view path, says;
  };
  const Case cases[] = {
      {"trylater", "Responder Error: trylater (3)"},
      {"unauthorized", "Responder Error: unauthorized (6)"},
  };
  // These error responses hold no signed answer, so only the printed status is checked.
  for (const Case& c : cases) {
    const std::string out =
        openssl_out({"ocsp", "-issuer", pki("intermediate.pem"), "-cert", pki("signer.pem"), "-url",
                     peers().ocsp_url() + std::string(c.path), "-CAfile", pki("root.pem")});
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

TEST_F(Peers, CrlServerServesTheCrlsAsDerAndRecordsRequests) {
  // The peers are shared between tests, and earlier requests would upset the count of three below.
  ASSERT_TRUE(peers().crl().clear_requests().has_value());
  const http::Response crl = get(peers().crl_url("intermediate.crl"));
  ASSERT_EQ(crl.status, 200);
  EXPECT_EQ(crl.header("content-type"), "application/pkix-crl");
  EXPECT_EQ(crl.body.value(), file::read_all(peers().file("intermediate.crl")).value());
  const std::string serial =
      openssl_out({"x509", "-in", pki("signer-revoked.pem"), "-noout", "-serial"});
  // Cuts the text after "serial=" to at most 16 hex digits, so a longer serial is matched by its
  // beginning.
  EXPECT_NE(
      openssl_out({"crl", "-inform", "DER", "-in", pki("intermediate.crl"), "-noout", "-text"})
          .find("Serial Number: " + serial.substr(serial.find('=') + 1, 16)),
      std::string::npos);

  EXPECT_EQ(get(peers().crl_url("missing.crl")).status, 404);
  EXPECT_EQ(get(peers().crl_url("status-503/intermediate.crl")).status, 503);
  const auto requests = peers().crl().requests();
  ASSERT_TRUE(requests.has_value()) << requests.error();
  // The 404 and the 503 are recorded too, and the recorded path keeps its fault prefix.
  ASSERT_EQ(requests->size(), 3u);
  EXPECT_EQ((*requests)[0].method, "GET");
  EXPECT_EQ((*requests)[0].path, "/intermediate.crl");
  EXPECT_EQ((*requests)[2].path, "/status-503/intermediate.crl");
}

TEST(PeerStart, FailsWithThePeersOwnWordsWhenItCannotListen) {
  const TempDir dir("peer-start");
  // The directory is valid, so the unknown option is what ends the script; the error must carry
  // both the fixed phrase and the script's own output.
  const auto started = Peer::start({.script = "crl_server.py",
                                    .args = {"--dir", dir.path().string(), "--no-such-option"},
                                    .log_file = dir / "log",
                                    .tls = {}});
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().find("crl_server.py ended before listening"), std::string::npos)
      << started.error();
  EXPECT_NE(started.error().find("--no-such-option"), std::string::npos) << started.error();
}

}  // namespace
}  // namespace kalvex::testing

// Signature levels against the loopback timestamp authority (openssl ts -reply).
#include "core/pades/level.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "app/tsa_proxy/prefetched_tsr.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/pades/cms_builder.hpp"
#include "core/tsp/http_tsa_client.hpp"
#include "core/tsp/timestamp_check.hpp"
#include "core/verify/timestamp/tst_info.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/software_key.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pades::level {
namespace {

namespace fs = std::filesystem;

// The engine's own client for the authority at a URL; counts its calls.
class HttpTsa : public tsp::TsaClient {
 public:
  explicit HttpTsa(const std::string& url) : client_(tsp::HttpTsaClient::from_url(url).value()) {}
  tsp::TsaResult<Bytes> request_timestamp(ByteView request) override {
    // Counted before the request goes out, so a failed attempt counts too.
    ++calls;
    return client_.request_timestamp(request);
  }
  int calls = 0;

 private:
  tsp::HttpTsaClient client_;
};

// An authority that cannot be reached, with no network involved. The call count lets a test prove
// that it was not even asked.
class DownTsa : public tsp::TsaClient {
 public:
  tsp::TsaResult<Bytes> request_timestamp(ByteView) override {
    ++calls;
    return std::unexpected(tsp::TsaError::transport("connect: refused"));
  }
  int calls = 0;
};

class SignatureLevels : public testing::PkiPeersTest {
 protected:
  // A prepared revision of the classic fixture and the software key's signature.
  static std::pair<Tbs, Bytes> signed_tbs(bool want_timestamp,
                                          const char* fixture = "classic.pdf") {
    const Bytes pdf = testing::read_file(testing::pdf_fixtures() / fixture);
    // The certificate has to belong to signer.key, which signs below; otherwise the finished
    // signature would not verify.
    const Bytes cert = testing::read_file(peers_->file("signer.der"));
    const SigningTime now{time::system_now(), time::kTurkeyOffset};
    auto tbs = prepare_tbs(pdf, PlacementInput{}, nullptr, cert, {}, now, want_timestamp);
    EXPECT_TRUE(tbs) << display(tbs.error());
    auto key = testing::SoftwareKey::load(peers_->file("signer.key"));
    // std::move is only a cast here: the pair is built after both arguments are evaluated, so
    // tbs->hash is still intact when it is signed.
    return {std::move(*tbs), key->sign_digest(tbs->hash).value()};
  }
};

// The size in bytes of the container without a timestamp, built from the same parts as the real
// one. The overflow test uses it to choose windows that just fit or just fail.
std::size_t cms_builder_size(const Tbs& tbs, const Bytes& signature) {
  return cms_builder::build_content_info_der(tbs.signed_attrs_der, signature, tbs.signer_cert_der,
                                             tbs.chain_der)
      ->size();
}

// The container in a signed file's /Contents window.
Bytes container_at(const Bytes& pdf, std::uint64_t offset, std::uint64_t length) {
  // The window includes the angle brackets, so the hex digits start one character in and are two
  // fewer than its length.
  const std::string hex_text(as_text(ByteView(pdf).subspan(offset + 1, length - 2)));
  const Bytes bytes = hex::decode(hex_text).value();
  // The decoded window is longer than the container because of the zero padding. The outer DER
  // length tells where the container really ends.
  return Bytes(bytes.begin(), bytes.begin() + asn1::read_prefix(bytes)->whole.size());
}

// The first value of the first SignerInfo's signature timestamp attribute.
Bytes embedded_token(const Bytes& cms) {
  using asn1::Reader;
  auto content_info = asn1::read_one(cms).value();
  Reader info(content_info.content);
  // Skips the content type; the next element is the [0] wrapper around the SignedData.
  info.next();
  auto signed_data = asn1::read_one(info.next()->content).value();
  Reader fields(signed_data.content);
  // The optional certificates make a fixed index unreliable, but signerInfos is the last field of
  // a SignedData, so the loop keeps whatever comes last.
  asn1::Element last;
  while (!fields.at_end()) last = *fields.next();
  auto signer_info = asn1::read_prefix(last.content).value();
  Reader parts(signer_info.content);
  // The same approach: unsigned attributes, when present, end a SignerInfo. The tag check below
  // catches the case where they are absent and the last field is the signature value.
  asn1::Element unsigned_attrs;
  while (!parts.at_end()) unsigned_attrs = *parts.next();
  EXPECT_EQ(unsigned_attrs.tag, asn1::tag::context(1));
  auto attribute = asn1::read_prefix(unsigned_attrs.content).value();
  // An attribute is its type followed by a SET of values; the token is the first value in that
  // set.
  Reader pair(attribute.content);
  EXPECT_EQ(*asn1::oid_text(pair.next()->content), "1.2.840.113549.1.9.16.2.14");
  auto token = asn1::read_prefix(pair.next()->content).value();
  return Bytes(token.whole.begin(), token.whole.end());
}

TEST_F(SignatureLevels, BtFileIsValidAndItsTokenCoversTheSignatureValue) {
  HttpTsa good(peers_->tsa_url());
  auto [tbs, signature] = signed_tbs(true);
  // Read before finalize_with_level takes tbs by move. The positions stay correct because the
  // container is written into the reserved window.
  const std::uint64_t offset = tbs.contents_offset, length = tbs.contents_len;
  auto done =
      finalize_with_level(std::move(tbs), signature, true, TsaSelection{good, nullptr, false});
  ASSERT_TRUE(done) << display(done.error());
  ASSERT_EQ(done->level, ReachedLevel::BT);

  testing::TempDir dir("kalvex-bt");
  ASSERT_TRUE(file::write_all(dir / "signed.pdf", done->signed_pdf));
  ASSERT_TRUE(file::write_all(dir / "token.der",
                              embedded_token(container_at(done->signed_pdf, offset, length))));
  // A B-T token stamps the signature value, not the document, so the digest to check is the
  // SHA-256 of the signature bytes.
  const std::string digest = hex::encode(crypto::sha256(signature));
  const auto verify = testing::run_tool(
      "openssl", {"ts", "-verify", "-digest", digest, "-token_in", "-in",
                  (dir / "token.der").string(), "-CAfile", peers_->file("root.pem").string(),
                  "-untrusted", peers_->file("chain.pem").string()});
  EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
  EXPECT_NE(verify.out.find("Verification: OK"), std::string::npos) << verify.out << verify.err;
  // The same command with a digest of 32 zero bytes has to fail, which shows that the success
  // above depends on the digest.
  const auto other = testing::run_tool(
      "openssl", {"ts", "-verify", "-digest", std::string(64, '0'), "-token_in", "-in",
                  (dir / "token.der").string(), "-CAfile", peers_->file("root.pem").string(),
                  "-untrusted", peers_->file("chain.pem").string()});
  EXPECT_NE(other.code, 0);

  // pdfsig takes its trust from an NSS database. Only the root is marked as trusted; the
  // intermediate is added with empty trust flags, so the "Trusted" verdict below needs a path from
  // the signer up to the root.
  const std::string db = "sql:" + (dir / "nss").string();
  fs::create_directories(dir / "nss");
  // The empty password keeps certutil from asking for one.
  ASSERT_EQ(testing::run_tool("certutil", {"-N", "-d", db, "--empty-password"}).code, 0);
  ASSERT_EQ(testing::run_tool("certutil", {"-A", "-d", db, "-n", "root", "-t", "CT,C,C", "-i",
                                           peers_->file("root.pem").string()})
                .code,
            0);
  ASSERT_EQ(testing::run_tool("certutil", {"-A", "-d", db, "-n", "inter", "-t", ",,", "-i",
                                           peers_->file("intermediate.pem").string()})
                .code,
            0);
  const auto pdfsig = testing::run_tool("pdfsig", {"-nssdir", db, (dir / "signed.pdf").string()});
  EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
      << pdfsig.out;
  EXPECT_NE(pdfsig.out.find("Certificate Validation: Certificate is Trusted."), std::string::npos)
      << pdfsig.out;
  EXPECT_EQ(testing::run_tool("qpdf", {"--check", (dir / "signed.pdf").string()}).code, 0);
}

TEST_F(SignatureLevels, TokenCheckRefusesOtherDigestsAndAlteredTokens) {
  HttpTsa good(peers_->tsa_url());
  const Bytes digest(32, 0x42);
  auto response = good.request_timestamp(*tsp::build_tsq(digest));
  ASSERT_TRUE(response) << tsp::display(response.error());
  const Bytes token = tsp::parse_tsr(*response).value();
  // The untouched token has to pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(tsp::check_token(token, digest));

  // Turns both outcomes into text, so that an unexpected acceptance shows up as "accepted" in the
  // failure output.
  auto refused = [&](const Bytes& t, ByteView d) {
    auto r = tsp::check_token(t, d);
    return r ? std::string("accepted") : tsp::display(r.error());
  };
  EXPECT_EQ(refused(token, Bytes(32, 0x43)),
            "tsa: malformed response: token check: imprint does not match the digest sent");
  Bytes bad_signature = token;
  bad_signature.back() ^= 0x01;  // the signature value ends the token
  EXPECT_EQ(refused(bad_signature, digest),
            "tsa: malformed response: token check: signature does not verify");
  // A changed TSTInfo no longer matches the signed messageDigest.
  const Bytes info = verify::timestamp::tst_info_octets(token).value();
  Bytes altered = token;
  // Finds the TSTInfo inside the token to flip the lowest bit of its last byte. The length stays
  // the same, so the DER structure around it still holds and the change is left for the digest
  // comparison to find.
  const auto at = std::search(altered.begin(), altered.end(), info.begin(), info.end());
  ASSERT_NE(at, altered.end());
  *(at + static_cast<std::ptrdiff_t>(info.size()) - 1) ^= 0x01;
  // Only the refusal is fixed here, not its wording.
  EXPECT_NE(refused(altered, digest), "accepted");
}

TEST_F(SignatureLevels, HttpClientSpeaksPlainAndChunkedHttpAndReportsFailures) {
  const Bytes request = *tsp::build_tsq(Bytes(32, 0x11));
  // The knob goes into the URL and tells the test authority how to answer; the empty one gives the
  // plain reply.
  for (const char* knob : {"", "chunked"}) {
    auto client = tsp::HttpTsaClient::from_url(peers_->tsa_url(knob));
    ASSERT_TRUE(client);
    auto response = client->request_timestamp(request);
    ASSERT_TRUE(response) << knob << ": " << tsp::display(response.error());
    EXPECT_TRUE(tsp::parse_tsr(*response)) << knob;
  }
  auto unavailable =
      tsp::HttpTsaClient::from_url(peers_->tsa_url("status-503"))->request_timestamp(request);
  ASSERT_FALSE(unavailable);
  // The status line is kept in the message. The minor HTTP version is left open, so the prefix and
  // the code are checked apart.
  EXPECT_TRUE(unavailable.error().text.starts_with("http status: HTTP/1."))
      << unavailable.error().text;
  EXPECT_NE(unavailable.error().text.find("503"), std::string::npos);

  const auto recorded = peers_->tsa().requests().value();
  ASSERT_FALSE(recorded.empty());
  // back() is the 503 request just made. The check has to come before the "close" request below,
  // which would otherwise be a candidate for the last entry.
  EXPECT_EQ(recorded.back().headers.at("content-type"), "application/timestamp-query");
  EXPECT_EQ(recorded.back().headers.at("host"), "127.0.0.1");

  // A connection closed without a reply is reported as a transport failure, the same kind as a
  // refused certificate in the TLS test.
  auto closed = tsp::HttpTsaClient::from_url(peers_->tsa_url("close"))->request_timestamp(request);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, tsp::TsaErrorKind::Transport);
}

TEST_F(SignatureLevels, HttpsAuthorityIsReachedOverVerifiedTls) {
  // The shared authority is reached over plain HTTP, so this test starts its own with a server
  // certificate from the test PKI.
  auto tls_tsa = testing::Peer::start(
      {.script = "tsa_front.py",
       .args = {"--pki", peers_->pki_dir().string(), "--work", peers_->scratch("tls-tsa").string()},
       .log_file = peers_->scratch("tls-tsa-log") / "log",
       .tls = peers_->server_identity()});
  ASSERT_TRUE(tls_tsa) << tls_tsa.error();
  const std::string url = tls_tsa->url("/");
  ASSERT_TRUE(url.starts_with("https://"));
  const Bytes request = *tsp::build_tsq(Bytes(32, 0x22));

  // The second argument names the root to trust for this client. Without it, as further down, the
  // same server is refused.
  auto trusted = tsp::HttpTsaClient::from_url(url, peers_->file("root.pem"));
  ASSERT_TRUE(trusted && trusted->tls());
  auto response = trusted->request_timestamp(request);
  ASSERT_TRUE(response) << tsp::display(response.error());
  EXPECT_TRUE(tsp::parse_tsr(*response));

  // The test root is not in the system's store: the certificate check refuses.
  auto untrusted = tsp::HttpTsaClient::from_url(url)->request_timestamp(request);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, tsp::TsaErrorKind::Transport);
}

TEST_F(SignatureLevels, ToolSignsAtBtAndSaysWhenItCouldNot) {
  testing::TempDir dir("kalvex-tool-bt");
  const fs::path in = testing::pdf_fixtures() / "rotated.pdf";
  // Runs the real program with everything fixed except the authority and the output path. Its
  // standard output is one line: the level reached, then the reason if there is one.
  auto sign = [&](const std::string& url, const fs::path& out) {
    return testing::run_program(
        fs::path(KALVEX_BIN_DIR) / "pades-sign",
        {"--in", in.string(), "--out", out.string(), "--key", peers_->file("signer.key").string(),
         "--cert", peers_->file("signer.pem").string(), "--level", "B-T", "--tsa", url, "--visible",
         "2,0.1,0.1,0.3,0.1"});
  };
  const auto bt = sign(peers_->tsa_url(), dir / "bt.pdf");
  ASSERT_EQ(bt.code, 0) << bt.err;
  EXPECT_EQ(bt.out, "B-T\n");
  EXPECT_EQ(testing::run_tool("qpdf", {"--check", (dir / "bt.pdf").string()}).code, 0);
  // A refusing authority does not make the tool fail: the exit code stays 0 and a B-B file is
  // written. A caller has to read the output line to learn that the level was lowered.
  const auto lowered = sign(peers_->tsa_url("reject"), dir / "bb.pdf");
  ASSERT_EQ(lowered.code, 0) << lowered.err;
  EXPECT_EQ(lowered.out, "B-B TsaUnavailable\n");

  // Long-term levels need the issuers as well, hence --chain, which the B-T runs leave out.
  const auto lta = testing::run_program(
      fs::path(KALVEX_BIN_DIR) / "pades-sign",
      {"--in", in.string(), "--out", (dir / "lta.pdf").string(), "--key",
       peers_->file("signer.key").string(), "--cert", peers_->file("signer.pem").string(),
       "--chain", peers_->file("chain.pem").string(), "--level", "B-LTA", "--tsa",
       peers_->tsa_url()});
  ASSERT_EQ(lta.code, 0) << lta.err;
  EXPECT_EQ(lta.out, "B-LTA\n");
  EXPECT_EQ(testing::run_tool("qpdf", {"--check", (dir / "lta.pdf").string()}).code, 0);
}

TEST_F(SignatureLevels, PrefetchedReplyCountsOnlyForTheSignatureItWasFetchedFor) {
  HttpTsa authority(peers_->tsa_url());
  auto [tbs, signature] = signed_tbs(true);
  // Asks in advance for a token over this signature's digest, as a caller would who fetches the
  // reply separately.
  const Bytes tsr = authority.request_timestamp(*tsp::build_tsq(crypto::sha256(signature))).value();
  tsa_proxy::PrefetchedTsr prefetched(tsr);
  // Another input file gives another signature, so the stored reply cannot match it.
  auto [other_tbs, other_signature] = signed_tbs(true, "rotated.pdf");
  auto done = finalize_with_level(std::move(tbs), signature, true, TsaSelection{prefetched});
  ASSERT_TRUE(done) << display(done.error());
  EXPECT_EQ(done->level, ReachedLevel::BT);
  // The same reply offered for another signature is a failed authority.
  auto other =
      finalize_with_level(std::move(other_tbs), other_signature, true, TsaSelection{prefetched});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->level, ReachedLevel::BB);
  EXPECT_EQ(other->degrade_reason, DegradeReason::TsaUnavailable);
}

// Each row gives the primary authority, an optional fallback and a flag that forbids the fallback.
// An authority problem never turns into an error here: the result is a B-B file with a reason.
TEST_F(SignatureLevels, DegradeTableWithWorkingFailingAndMissingAuthorities) {
  HttpTsa good(peers_->tsa_url());
  HttpTsa rejecting(peers_->tsa_url("reject"));
  HttpTsa other_digest(peers_->tsa_url("other-digest"));
  DownTsa down;
  struct Case {
    const char* name;
    bool want_timestamp;
    std::optional<TsaSelection> selection;
    ReachedLevel level;
    std::optional<DegradeReason> reason;
  };
  // A reason does not always mean a lower level: with the fallback used the file reaches B-T and
  // still reports PublicTsaUsed. The last row returns a well-formed token over a different digest,
  // which must be treated like no token.
  const Case cases[] = {
      {"no timestamp wanted", false, TsaSelection{down, nullptr, false}, ReachedLevel::BB,
       std::nullopt},
      {"no authority", true, std::nullopt, ReachedLevel::BB, DegradeReason::NoTsaConfigured},
      {"primary works", true, TsaSelection{good, &down, false}, ReachedLevel::BT, std::nullopt},
      {"fallback blocked", true, TsaSelection{down, &good, true}, ReachedLevel::BB,
       DegradeReason::TsaUnavailable},
      {"fallback used", true, TsaSelection{down, &good, false}, ReachedLevel::BT,
       DegradeReason::PublicTsaUsed},
      {"both down", true, TsaSelection{down, &down, false}, ReachedLevel::BB,
       DegradeReason::TsaUnavailable},
      {"status rejection", true, TsaSelection{rejecting, nullptr, false}, ReachedLevel::BB,
       DegradeReason::TsaUnavailable},
      {"token for another digest", true, TsaSelection{other_digest, nullptr, false},
       ReachedLevel::BB, DegradeReason::TsaUnavailable},
  };
  for (const auto& c : cases) {
    // The authorities are shared by all rows, so their counters keep growing; only the difference
    // within a row says whether one was asked.
    const int good_calls = good.calls;
    const int down_calls = down.calls;
    auto [tbs, signature] = signed_tbs(c.want_timestamp);
    auto done = finalize_with_level(std::move(tbs), signature, c.want_timestamp, c.selection);
    ASSERT_TRUE(done) << c.name << ": " << display(done.error());
    EXPECT_EQ(done->level, c.level) << c.name;
    EXPECT_EQ(done->degrade_reason, c.reason) << c.name;
    const std::string_view name = c.name;
    // Neither row may touch the failing authority: one wants no timestamp, the other succeeds with
    // its primary.
    if (name == "no timestamp wanted" || name == "primary works") {
      EXPECT_EQ(down.calls, down_calls) << name;
    }
    // The working fallback must not even be contacted when it is forbidden, since a request would
    // already send the digest out.
    if (name == "fallback blocked") {
      EXPECT_EQ(good.calls, good_calls) << name;
    }
  }
  // Shows that this authority was really asked, so its B-B result comes from the refused token and
  // not from a request that never left.
  EXPECT_GT(other_digest.calls, 0);
}

TEST_F(SignatureLevels, ATokenThatDoesNotFitFallsBackToTheSignatureAlone) {
  HttpTsa good(peers_->tsa_url());
  auto [tbs, signature] = signed_tbs(true);
  // The window is counted in characters: two hex digits per byte, two angle brackets and 64 spare.
  // For a container of 2000 bytes that makes 4066, which leaves room for just 32 more bytes, far
  // fewer than a token needs.
  const auto bb = cms_builder_size(tbs, signature);
  // A window that holds the B-B container but not the B-T one.
  tbs.contents_len = 2 * bb + 2 + 64;
  // tbs is passed by copy this time, because the second half of the test uses it again with a
  // smaller window.
  auto done = finalize_with_level(tbs, signature, true, TsaSelection{good, nullptr, false});
  ASSERT_TRUE(done) << display(done.error());
  EXPECT_EQ(done->level, ReachedLevel::BB);
  EXPECT_EQ(done->degrade_reason, DegradeReason::ContentsOverflow);

  tbs.contents_len = 2 * bb;  // not even the B-B container fits
  // This window lacks the two characters for the angle brackets. With no lower level left to fall
  // back to, the call returns an error instead of a degraded file.
  auto failed = finalize_with_level(tbs, signature, true, TsaSelection{good, nullptr, false});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, PadesErrorKind::ContentSizeInsufficient);
}

}  // namespace
}  // namespace kalvex::pades::level

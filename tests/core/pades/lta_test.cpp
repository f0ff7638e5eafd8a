// B-LT and B-LTA against the loopback authority, OCSP responder and CRL server.
#include "core/pades/lta.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/pades/chain_build.hpp"
#include "core/pades/level.hpp"
#include "core/tsp/http_tsa_client.hpp"
#include "core/verify/pdf/discover.hpp"
#include "platform/asn1/leading_length.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/software_key.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::pades::lta {
namespace {

using revocation::RevocationFetcher;
using revocation::RevocationResult;

// Passes each request on to another fetcher and counts it first, so a test can show that no
// network access took place. It holds only a reference, so the inner fetcher must outlive it.
class CountingFetcher : public RevocationFetcher {
 public:
  explicit CountingFetcher(RevocationFetcher& inner) : inner_(inner) {}
  RevocationResult<Bytes> fetch_ocsp(std::string_view url, ByteView request) override {
    ++calls;
    return inner_.fetch_ocsp(url, request);
  }
  RevocationResult<Bytes> fetch_crl(std::string_view url) override {
    ++calls;
    return inner_.fetch_crl(url);
  }
  int calls = 0;

 private:
  RevocationFetcher& inner_;
};

// The store lists a signature under the upper-case hex SHA-1 of its container, 40 characters. The
// container read from a file may carry zero padding, which is cut off at the DER length before
// hashing; with the padding the key would not match.
std::string vri_key(const Bytes& cms) {
  return hex::encode_upper(crypto::sha1(ByteView(cms).first(*asn1::leading_tlv_length(cms))));
}

class DownTsa : public tsp::TsaClient {
 public:
  tsp::TsaResult<Bytes> request_timestamp(ByteView) override {
    return std::unexpected(tsp::TsaError::transport("connect: refused"));
  }
};

// Common ground for the store tests: sign_bt makes the B-T input, chain() the issuers, and
// fetcher_ a fresh HTTP fetcher for each test. The text helpers then read the resulting store
// straight from the file bytes.
class LongTerm : public testing::PkiPeersTest {
 protected:
  void SetUp() override {
    PkiPeersTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    fetcher_.emplace(revocation_proxy::HttpRevocationFetcher::create().value());
  }

  static Bytes cert(std::string_view name) {
    return testing::read_file(peers_->file(std::string(name) + ".der"));
  }
  // `pdf` signed once more at B-T.
  static Bytes sign_bt(const Bytes& pdf) {
    const SigningTime now{time::system_now(), time::kTurkeyOffset};
    auto tbs = prepare_tbs(pdf, PlacementInput{}, nullptr, cert("signer"), {}, now, true);
    EXPECT_TRUE(tbs) << display(tbs.error());
    const Bytes signature =
        testing::SoftwareKey::load(peers_->file("signer.key"))->sign_digest(tbs->hash).value();
    auto tsa = tsp::HttpTsaClient::from_url(peers_->tsa_url()).value();
    auto done = level::finalize_with_level(std::move(*tbs), signature, true,
                                           level::TsaSelection{tsa, nullptr, false});
    // The long-term steps need a timestamped signature, so a silent drop to B-B must show up here
    // and not in a later check.
    EXPECT_TRUE(done && done->level == level::ReachedLevel::BT);
    return std::move(done->signed_pdf);
  }
  static std::vector<Bytes> chain() {
    // The pool lists the root first on purpose or not, the builder still returns signer,
    // intermediate, root.
    return chain_build::build_signer_chain(cert("signer"), {cert("root"), cert("intermediate")});
  }
  static std::string text(const Bytes& b) { return std::string(as_text(b)); }
  // The last store dictionary written.
  static std::string last_dss(const Bytes& pdf) {
    const std::string t = text(pdf);
    // Updates are appended to the file, so the newest store is the last match. The text runs up to
    // the end of its object.
    const std::size_t at = t.rfind("<</Type/DSS");
    return t.substr(at, t.find("\nendobj", at) - at);
  }
  static int count_refs(const std::string& dss, const std::string& key) {
    // Counts the references in one array of the store: "/Certs[5 0 R 9 0 R]" gives 2, and a
    // missing array gives 0.
    const std::size_t at = dss.find("/" + key + "[");
    if (at == std::string::npos) return 0;
    const std::string list = dss.substr(at, dss.find(']', at) - at);
    int n = 0;
    for (std::size_t p = list.find(" R"); p != std::string::npos; p = list.find(" R", p + 1)) ++n;
    return n;
  }
  // qpdf finds the file sound and pdfsig still reports the approval signatures valid.
  void expect_checked(const Bytes& pdf, std::size_t signatures) {
    testing::TempDir dir("kalvex-lta");
    ASSERT_TRUE(file::write_all(dir / "out.pdf", pdf));
    const auto check = testing::run_tool("qpdf", {"--check", (dir / "out.pdf").string()});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    const auto sig = testing::run_tool("pdfsig", {(dir / "out.pdf").string()});
    std::size_t valid = 0;
    // pdfsig prints one such line for each signature it finds valid, so the number of matches is
    // the number of valid signatures.
    for (std::size_t p = sig.out.find("Signature is Valid."); p != std::string::npos;
         p = sig.out.find("Signature is Valid.", p + 1)) {
      ++valid;
    }
    EXPECT_EQ(valid, signatures) << sig.out;
  }
  std::optional<revocation_proxy::HttpRevocationFetcher> fetcher_;
};

TEST_F(LongTerm, BtFileGainsAStoreWithTheChainItsOcspAnswersAndAVriKey) {
  const Bytes bt = sign_bt(testing::read_file(testing::pdf_fixtures() / "classic.pdf"));
  auto lt = finalize_ltv_from_signed(bt, chain(), *fetcher_, nullptr);
  ASSERT_TRUE(lt) << display(lt.error());
  // The store has to be appended behind the signed bytes. Any change before that point would break
  // the signature already in the file.
  ASSERT_TRUE(std::equal(bt.begin(), bt.end(), lt->begin()));
  const std::string dss = last_dss(*lt);
  // At least the signer's chain (the certificates carried by the token join
  // it when the CMS reader accepts the token).
  EXPECT_GE(count_refs(dss, "Certs"), 3) << dss;
  EXPECT_GE(count_refs(dss, "OCSPs"), 2) << dss;
  const auto sigs = verify::pdf::readable_instances(verify::pdf::discover_signatures(bt).entries);
  ASSERT_EQ(sigs.size(), 1u);
  // The signature is looked up in the B-T file, from before the store was added, and its key must
  // appear in the store written afterwards.
  const std::string key = vri_key(*sigs[0].cms_der);
  EXPECT_NE(dss.find("/VRI<</" + key + "<</Cert["), std::string::npos) << dss;
  expect_checked(*lt, 1);
}

TEST_F(LongTerm, ArchiveTimestampCoversTheWholeFileAndOpensslAcceptsIt) {
  const Bytes bt = sign_bt(testing::read_file(testing::pdf_fixtures() / "classic.pdf"));
  auto archive = tsp::HttpTsaClient::from_url(peers_->tsa_url()).value();
  auto lta = finalize_ltv_from_signed(bt, chain(), *fetcher_, &archive);
  ASSERT_TRUE(lta) << display(lta.error());
  const auto sigs = verify::pdf::readable_instances(verify::pdf::discover_signatures(*lta).entries);
  ASSERT_EQ(sigs.size(), 2u);
  const auto& stamp = sigs[1];
  EXPECT_TRUE(stamp.is_doc_timestamp);
  // The second part of the byte range ends exactly at the end of the file, so the timestamp also
  // covers the store written before it.
  EXPECT_EQ(stamp.byte_range[2] + stamp.byte_range[3], lta->size());
  // The timestamp gets a signature field of its own, and its name continues the numbering of the
  // first.
  EXPECT_NE(text(*lta).find("/T(Kalvex_Signature_2)/P 3 0 R/F 132"), std::string::npos);

  // Rebuilds what the timestamp was taken over: the bytes before its own /Contents window, then
  // all bytes behind it. The window itself cannot be part of the digest, since the token is
  // written there later.
  Bytes ranges(lta->begin(), lta->begin() + static_cast<std::ptrdiff_t>(stamp.byte_range[1]));
  ranges.insert(ranges.end(), lta->begin() + static_cast<std::ptrdiff_t>(stamp.byte_range[2]),
                lta->end());
  testing::TempDir dir("kalvex-lta-ts");
  // Cuts the zero padding, so that openssl gets the bare token.
  const ByteView token(stamp.cms_der->data(), *asn1::leading_tlv_length(*stamp.cms_der));
  ASSERT_TRUE(file::write_all(dir / "token.der", token));
  const auto verify = testing::run_tool(
      "openssl", {"ts", "-verify", "-digest", hex::encode(crypto::sha256(ranges)), "-token_in",
                  "-in", (dir / "token.der").string(), "-CAfile", peers_->file("root.pem").string(),
                  "-untrusted", peers_->file("chain.pem").string()});
  EXPECT_NE(verify.out.find("Verification: OK"), std::string::npos) << verify.out << verify.err;
  // pdfsig does not judge document timestamps; openssl did above.
  expect_checked(*lta, 1);
}

TEST_F(LongTerm, ASecondSignatureKeepsTheFirstStoreEntries) {
  const Bytes bt = sign_bt(testing::read_file(testing::pdf_fixtures() / "classic.pdf"));
  const Bytes lt = finalize_ltv_from_signed(bt, chain(), *fetcher_, nullptr).value();
  const std::string first = last_dss(lt);
  // The second signature is put on the file that already has a store, so the next store must take
  // over the old entries as well as add its own.
  const Bytes bt2 = sign_bt(lt);
  auto lt2 = finalize_ltv_from_signed(bt2, chain(), *fetcher_, nullptr);
  ASSERT_TRUE(lt2) << display(lt2.error());
  const std::string second = last_dss(*lt2);
  // Every earlier reference stays, and the earlier signature keeps its VRI key.
  const std::regex ref(R"((\d+) 0 R)");
  // Compares object references, not contents: an entry counts as kept when its "n 0 R" text is
  // found in the new store.
  for (std::sregex_iterator it(first.begin(), first.end(), ref), end; it != end; ++it) {
    EXPECT_NE(second.find(it->str()), std::string::npos) << it->str();
  }
  // Both signatures are read from the file as it was before the second store, and each must have
  // its key there.
  const auto sigs = verify::pdf::readable_instances(verify::pdf::discover_signatures(bt2).entries);
  ASSERT_EQ(sigs.size(), 2u);
  for (const auto& sig : sigs) {
    EXPECT_NE(second.find('/' + vri_key(*sig.cms_der)), std::string::npos);
  }
  // Material already stored is not stored again.
  EXPECT_EQ(count_refs(second, "Certs"), count_refs(first, "Certs"));
  expect_checked(*lt2, 2);
}

TEST_F(LongTerm, RefusesCrossReferenceStreamsBeforeFetchingAndFailsWholeOnArchiveErrors) {
  CountingFetcher counting(*fetcher_);
  const Bytes xref_stream = testing::read_file(testing::pdf_fixtures() / "xref-stream.pdf");
  auto refused = finalize_ltv_from_signed(xref_stream, chain(), counting, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(display(refused.error()),
            "pades: could not parse input PDF: input uses a cross-reference stream; /DSS append "
            "needs a classic xref table");
  // Zero calls show that the input is refused before any revocation server is contacted.
  EXPECT_EQ(counting.calls, 0);

  const Bytes bt = sign_bt(testing::read_file(testing::pdf_fixtures() / "classic.pdf"));
  DownTsa down;
  // B-LT alone would have worked here, as the revocation servers are up. A caller who asks for the
  // archive timestamp gets the error and no half-finished file.
  auto failed = finalize_ltv_from_signed(bt, chain(), *fetcher_, &down);
  ASSERT_FALSE(failed);
  EXPECT_EQ(display(failed.error()),
            "pades: CMS assembly failed: TSA: tsa: transport failure: connect: refused");
}

}  // namespace
}  // namespace kalvex::pades::lta

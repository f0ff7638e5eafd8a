/*
 * Checks that extract_token_at finds the timestamp token of a signer and returns it with the
 * signature value it belongs to. The suite signs a CMS with openssl, then asks a local authority
 * over HTTP for one token over the signature and one over unrelated data. The table test rebuilds
 * the CMS with different unsigned attributes and compares the extracted bytes; the last test hands
 * an extracted pair back to openssl. Extraction only locates the token, and judging it is not part
 * of these tests.
 */
#include "core/verify/timestamp/token.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/http/client.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/peer.hpp"
#include "tests/support/timestamp_tokens.hpp"

namespace kalvex::verify::timestamp {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTokenOid = "1.2.840.113549.1.9.16.2.14";

// Builds SEQUENCE { type, SET OF values }. The type must be a valid dotted OID, because the result
// is dereferenced unchecked. An empty list gives an empty SET, which one case below needs.
Bytes attribute(std::string_view type, std::vector<Bytes> values) {
  return asn1::sequence({*asn1::oid(type), *asn1::set_of(std::move(values))});
}

using testing::der_members;
using testing::with_unsigned_attrs;

// A CMS made by openssl, and timestamp tokens from the loopback authority.
class SignatureTimestamps : public ::testing::Test {
 protected:
  // The order matters: the signature value must exist before a token can be requested over it, and
  // each step stops the setup if it fails.
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-ts"));
    const fs::path& pki = testing::pki_fixtures();
    ASSERT_TRUE(file::write_all(*dir_ / "data", as_bytes("signed content\n")));
    // With -binary openssl signs the bytes as they are, without converting line ends.
    const auto signed_run = testing::run_tool(
        "openssl", {"cms", "-sign", "-binary", "-in", (*dir_ / "data").string(), "-signer",
                    (pki / "signer.pem").string(), "-inkey", (pki / "signer.key").string(),
                    "-outform", "DER", "-out", (*dir_ / "cms.der").string()});
    ASSERT_EQ(signed_run.code, 0) << signed_run.err;
    cms_ = new Bytes(testing::read_file(*dir_ / "cms.der"));
    const auto parsed = cms::parse_signed_data(*cms_);
    ASSERT_TRUE(parsed) << parsed.error();
    // A view into parsed data, so the bytes are copied before this function returns.
    const ByteView value = parsed->signer_infos.at(0).signature;
    signature_ = new Bytes(value.begin(), value.end());

    fs::create_directories(*dir_ / "tsa");
    // The authority is local to this function, so both tokens are fetched here and the tests use
    // only the stored bytes.
    auto tsa =
        testing::Peer::start({.script = "tsa_front.py",
                              .args = {"--pki", pki.string(), "--work", (*dir_ / "tsa").string()},
                              .log_file = *dir_ / "tsa.log",
                              .tls = {}});
    ASSERT_TRUE(tsa) << tsa.error();
    token_ = new Bytes(token_over(*tsa, *signature_, "signature"));
    other_token_ = new Bytes(token_over(*tsa, as_bytes("other data"), "other"));
  }

  static void TearDownTestSuite() {
    delete dir_;
    delete cms_;
    delete signature_;
    delete token_;
    delete other_token_;
  }

  // other_token_ is assigned last, so a non-null value shows that the setup ran to its end.
  void SetUp() override { ASSERT_NE(other_token_, nullptr) << "the suite's fixtures are missing"; }

  // The token of the authority's answer for a SHA-256 imprint of `data`.
  static Bytes token_over(testing::Peer& tsa, ByteView data, const std::string& name) {
    // The name keeps the files of the two calls apart in the shared directory.
    const fs::path data_file = *dir_ / (name + ".bin");
    const fs::path query = *dir_ / (name + ".tsq");
    EXPECT_TRUE(file::write_all(data_file, data));
    // -cert asks the authority to include its certificate in the token.
    const auto q = testing::run_tool("openssl", {"ts", "-query", "-data", data_file.string(),
                                                 "-sha256", "-cert", "-out", query.string()});
    EXPECT_EQ(q.code, 0) << q.err;
    auto client = http::Client::create({});
    auto response = client->send({http::Method::Post,
                                  tsa.url("/"),
                                  {{"Content-Type", "application/timestamp-query"}},
                                  testing::read_file(query)});
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded by hand
    // and an empty token returned.
    if (!response || !response->body) {
      ADD_FAILURE() << "no answer from the authority: " << tsa.log();
      return {};
    }
    // TimeStampResp: status, then the token.
    const auto parts = der_members(asn1::read_one(*response->body)->content);
    // A refusal carries a status and no token, which gives one part instead of two.
    EXPECT_EQ(parts.size(), 2u) << tsa.log();
    return parts.size() == 2 ? parts[1] : Bytes{};
  }

  static inline fs::path* dir_ = nullptr;
  static inline Bytes* cms_ = nullptr;
  static inline Bytes* signature_ = nullptr;
  static inline Bytes* token_ = nullptr;
  static inline Bytes* other_token_ = nullptr;
};

TEST_F(SignatureTimestamps, ExtractsTheFirstTokenOfTheSignerInfo) {
  const Bytes token_attr = attribute(kTokenOid, {*token_});
  const Bytes other_token_attr = attribute(kTokenOid, {*other_token_});
  // A DER SET OF is sorted by encoded bytes, so the order passed in does not decide which
  // attribute is stored first. The expectation is worked out by comparing whole attributes, not
  // bare tokens.
  const Bytes first_of_two = asn1::der_less(token_attr, other_token_attr) ? *token_ : *other_token_;
  Bytes padded = with_unsigned_attrs(*cms_, {token_attr});
  // Zeros after the CMS must not matter: its own DER length says where it ends.
  padded.resize(padded.size() + 3000, 0);
  struct Case {
    std::string name;
    Bytes cms;
    std::size_t index;
    std::optional<Bytes> token;
  };
  const Case cases[] = {
      {"one token", with_unsigned_attrs(*cms_, {token_attr}), 0, *token_},
      {"beside another unsigned attribute",
       with_unsigned_attrs(*cms_, {attribute("1.2.3.4", {asn1::null_value()}), token_attr}), 0,
       *token_},
      {"two token attributes: the first stored",
       with_unsigned_attrs(*cms_, {token_attr, other_token_attr}), 0, first_of_two},
      {"behind zero padding", padded, 0, *token_},
      {"a token attribute without values", with_unsigned_attrs(*cms_, {attribute(kTokenOid, {})}),
       0, std::nullopt},
      {"only another unsigned attribute",
       with_unsigned_attrs(*cms_, {attribute("1.2.3.4", {asn1::null_value()})}), 0, std::nullopt},
      {"no unsigned attributes", *cms_, 0, std::nullopt},
      {"index past the signers", with_unsigned_attrs(*cms_, {token_attr}), 1, std::nullopt},
      {"not a CMS", to_bytes("not a CMS at all"), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = extract_token_at(c.cms, c.index);
    // Fatal, so that past the next line both optionals are known to hold a value.
    ASSERT_EQ(found.has_value(), c.token.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->token, *c.token) << c.name;
    // Expected even when the token found is the one over other data, since the signature is read
    // from the signer and not matched against the imprint.
    EXPECT_EQ(found->signature, *signature_) << c.name;
  }
}

// The pair handed out is what an outside checker binds: the token over the
// signature value.
TEST_F(SignatureTimestamps, TokenAndSignatureVerifyWithOpenssl) {
  const auto found =
      extract_token_at(with_unsigned_attrs(*cms_, {attribute(kTokenOid, {*token_})}), 0);
  ASSERT_TRUE(found);
  const fs::path token_file = *dir_ / "extracted.tst";
  ASSERT_TRUE(file::write_all(token_file, found->token));
  const fs::path& pki = testing::pki_fixtures();
  // -token_in says the file holds a bare token rather than a whole response. -digest gives the
  // SHA-256 of the signature value, which has to equal the imprint inside the token.
  const auto r = testing::run_tool(
      "openssl", {"ts", "-verify", "-token_in", "-in", token_file.string(), "-digest",
                  hex::encode(crypto::sha256(found->signature)), "-CAfile",
                  (pki / "root.pem").string(), "-untrusted", (pki / "chain.pem").string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Verification: OK"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kalvex::verify::timestamp

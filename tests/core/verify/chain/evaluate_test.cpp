/*
 * Runs one table of certificate chains through evaluate and then through openssl verify, so that
 * the expected trust in each row is confirmed by an independent implementation. A row names a
 * leaf, a pool of possible issuers and the anchors, all loaded as DER files from the verify PKI
 * fixtures. The first test also checks the path, the anchor's name and the logged reason for
 * stopping. The remaining tests cover the leaf's validity bounds, anchors that do not parse, and
 * common names that cannot be read.
 */
#include "core/verify/chain/evaluate.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/verify/chain/name_cn.hpp"
#include "platform/asn1/time.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"

namespace kalvex::verify::chain {
namespace {

Bytes der(const std::string& name) {
  return testing::read_file(testing::verify_pki() / (name + ".der"));
}

std::vector<Bytes> ders(const std::vector<std::string>& names) {
  std::vector<Bytes> out;
  for (const auto& name : names) out.push_back(der(name));
  return out;
}

// The name must belong to a fixture that parses as a certificate, as the result is dereferenced
// unchecked.
cms::Certificate cert(const std::string& name) { return *cms::Certificate::parse(der(name)); }

// hops counts the certificates on the path including the leaf: a leaf that is itself an anchor
// gives 1, and leaf, sub-CA and root give 3. anchor_cn is empty for untrusted chains, but also for
// a trusted anchor whose name is a BMPString.
struct ChainCase {
  std::string what, leaf;
  std::vector<std::string> pool, anchors;
  std::size_t hops;
  bool trusted;
  std::optional<std::string> anchor_cn;
  std::string warning;  // a WARN line that must be logged; empty: none asked for
};

// Built on the first call and shared by both table tests, so a new row is checked against openssl
// as well. An issuer whose key does not verify the signature adds no hop, whereas one that signed
// but breaks a rule, such as lacking cA, is counted before the walk stops. The two CAs issuing
// each other end at 17 hops, the leaf plus 16 issuers, which shows that the walk is bounded.
const std::vector<ChainCase>& chain_cases() {
  static const std::vector<ChainCase> cases = {
      {"the leaf is an anchor", "root", {}, {"root"}, 1, true, "Kalvex Test Root CA", ""},
      {"leaf, sub-CA, root",
       "signer",
       {"intermediate"},
       {"root"},
       3,
       true,
       "Kalvex Test Root CA",
       ""},
      {"a self-signed leaf that is no anchor",
       "p384-root",
       {},
       {"root"},
       1,
       false,
       std::nullopt,
       "FINAL — Untrusted after 1 hop(s)"},
      {"only a wrong-key issuer",
       "signer",
       {"intermediate-wrong-key"},
       {"root"},
       1,
       false,
       std::nullopt,
       "DISPROVEN"},
      {"a wrong-key issuer before the right one",
       "signer",
       {"intermediate-wrong-key", "intermediate"},
       {"root"},
       3,
       true,
       "Kalvex Test Root CA",
       ""},
      {"a re-issued root matches by subject and key",
       "signer",
       {"intermediate", "root-reissued"},
       {"root"},
       3,
       true,
       "Kalvex Test Root CA",
       ""},
      {"a root look-alike issued by another is no anchor",
       "root-lookalike",
       {"intermediate"},
       {"root"},
       3,
       true,
       "Kalvex Test Root CA",
       ""},
      {"a sub-CA without cA",
       "leaf-of-ca-no-ca",
       {"ca-no-ca"},
       {"root"},
       2,
       false,
       std::nullopt,
       "is not a CA"},
      {"two CAs issuing each other",
       "leaf-of-cross",
       {"cross-a", "cross-b"},
       {"root"},
       17,
       false,
       std::nullopt,
       "FINAL — Untrusted after 17 hop(s)"},
      {"a BMPString CN anchor", "bmp-cn", {}, {"bmp-cn"}, 1, true, std::nullopt, ""},
      {"an issuer outside its validity",
       "leaf-of-ca-short",
       {"ca-short"},
       {"root"},
       2,
       false,
       std::nullopt,
       "outside its validity"},
      {"an issuer without keyCertSign",
       "leaf-of-ca-no-certsign",
       {"ca-no-certsign"},
       {"root"},
       2,
       false,
       std::nullopt,
       "lacks keyCertSign"},
      {"pathLen 0 with no intermediate below",
       "leaf-of-ca-pathlen0",
       {"ca-pathlen0"},
       {"root"},
       3,
       true,
       "Kalvex Test Root CA",
       ""},
      {"pathLen 0 with an intermediate below",
       "leaf-under-pathlen0",
       {"ca-under-pathlen0", "ca-pathlen0"},
       {"root"},
       3,
       false,
       std::nullopt,
       "pathLenConstraint"},
      {"an unknown critical extension",
       "leaf-of-ca-critical",
       {"ca-critical"},
       {"root"},
       2,
       false,
       std::nullopt,
       "unknown critical extension (oid=1.3.6.1.4.1.55555.1)"},
      {"an end-entity anchor as the leaf",
       "ee-anchor",
       {},
       {"ee-anchor"},
       1,
       true,
       "Kalvex Test Seal",
       ""},
      {"an end-entity anchor as an issuer",
       "leaf-of-ee-anchor",
       {},
       {"ee-anchor"},
       2,
       false,
       std::nullopt,
       "trusted only as a leaf"},
      {"no issuer at all", "signer", {}, {"root"}, 1, false, std::nullopt, "no issuer found for"},
  };
  return cases;
}

// The real clock is used because openssl verify, run without a time option, also judges validity
// at the current time.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

TEST(ChainEvaluate, WalksToAnAnchorOrStopsWithTheReason) {
  for (const auto& c : chain_cases()) {
    // A fresh capture for each row keeps one chain's warnings out of the count for the next.
    testing::CapturedLog log(log::Level::Debug);
    const ChainResult result = evaluate(cert(c.leaf), ders(c.pool), ders(c.anchors), now());
    EXPECT_EQ(result.hops, c.hops) << c.what;
    EXPECT_EQ(result.path.size(), c.hops) << c.what;
    // The path starts with the leaf's own bytes, unchanged, even when no issuer is found.
    EXPECT_EQ(result.path.front(), der(c.leaf)) << c.what;
    EXPECT_EQ(!result.untrusted, c.trusted) << c.what;
    EXPECT_EQ(result.anchor_cn, c.anchor_cn) << c.what;
    if (!c.warning.empty()) {
      // Exactly one match is required, so a reason logged twice fails as well as one not logged.
      EXPECT_EQ(log.messages(log::Level::Warn, c.warning).size(), 1u) << c.what;
    }
  }
}

// Only the exit code is compared. Where openssl gives another reason for refusing a chain, the
// test still passes.
TEST(ChainEvaluate, OpensslVerifyAgreesOnWhichChainsAreTrusted) {
  const auto dir = testing::temp_dir("chain-verify");
  for (const auto& c : chain_cases()) {
    // These two options keep the system's default trust stores out, so the anchors of the row are
    // the only ones considered.
    std::vector<std::string> args = {"verify", "-no-CAfile", "-no-CApath"};
    // Converts each DER file to PEM and joins the results, since one PEM file can hold several
    // certificates and -trusted and -untrusted each get a single file here. The files are
    // overwritten for every row.
    const auto pem_of = [&](const std::vector<std::string>& names, const std::string& file) {
      std::string joined;
      for (const auto& n : names)
        joined += testing::run_tool("openssl",
                                    {"x509", "-in", (testing::verify_pki() / (n + ".der")).string(),
                                     "-inform", "DER"})
                      .out;
      const auto path = dir / file;
      std::FILE* f = std::fopen(path.string().c_str(), "w");
      std::fputs(joined.c_str(), f);
      std::fclose(f);
      return path.string();
    };
    args.insert(args.end(), {"-trusted", pem_of(c.anchors, "anchors.pem")});
    // The option is left out for an empty pool, which would otherwise produce a file without any
    // certificate.
    if (!c.pool.empty()) args.insert(args.end(), {"-untrusted", pem_of(c.pool, "pool.pem")});
    // The leaf goes last, as the operand after all options.
    args.push_back(pem_of({c.leaf}, "leaf.pem"));
    const auto r = testing::run_tool("openssl", args);
    EXPECT_EQ(r.code == 0, c.trusted) << c.what << ": " << r.out << r.err;
  }
}

TEST(ChainEvaluate, LeafValidityBoundsAreInclusive) {
  const cms::Certificate leaf = cert("signer");
  const auto validity = *asn1::validity_seconds(leaf.fields().validity);
  // leaf_validity is 0 inside the period, 1 before it and 2 after it. Both end points still give
  // 0, and one second beyond either changes the code.
  const std::vector<std::pair<std::int64_t, std::uint8_t>> cases = {{validity.not_before - 1, 1},
                                                                    {validity.not_before, 0},
                                                                    {validity.not_after, 0},
                                                                    {validity.not_after + 1, 2}};
  for (const auto& [at, expected] : cases) {
    EXPECT_EQ(evaluate(leaf, ders({"intermediate"}), ders({"root"}), at).leaf_validity, expected)
        << at;
  }
}

TEST(ChainEvaluate, AnchorsThatDoNotParseAreCountedInAWarningAndSkipped) {
  testing::CapturedLog log(log::Level::Warn);
  std::vector<Bytes> anchors = ders({"root"});
  // A CRL can be read as a file but is no certificate. It must only add to the count, "1 of 2",
  // and not spoil the chain that ends at the good anchor beside it.
  anchors.push_back(testing::read_file(testing::verify_pki() / "root.crl"));
  const ChainResult result = evaluate(cert("signer"), ders({"intermediate"}), anchors, now());
  EXPECT_FALSE(result.untrusted);
  EXPECT_EQ(log.messages(log::Level::Warn,
                         "chain::evaluate: 1 of 2 trusted-root DER file(s) failed to parse as an "
                         "X.509 certificate — check trusted-roots/ file contents (must be PEM or "
                         "DER, not e.g. a PKCS#7 .p7b bundle or a CRL)")
                .size(),
            1u);
}

TEST(NameCn, ABmpStringCommonNameIsPassedOver) {
  // Same certificate as the BMPString anchor in the table: it is trusted there by its subject and
  // key, without a readable name.
  EXPECT_EQ(name_cn(cert("bmp-cn").fields().subject), std::nullopt);
  EXPECT_EQ(name_label(cert("root").fields().subject), "Some(\"Kalvex Test Root CA\")");
}

}  // namespace
}  // namespace kalvex::verify::chain

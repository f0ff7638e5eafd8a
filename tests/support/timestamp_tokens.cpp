/*
 * Makes real timestamp tokens with the openssl tool and grafts them into an existing CMS
 * signature. A test gets a token from timestamp_token, wraps one or more in timestamp_attribute,
 * and passes that to with_unsigned_attrs, which takes the CMS apart with der_members and builds it
 * again around the new attributes. The signature itself stays valid, since unsigned attributes are
 * not covered by it.
 */
#include "tests/support/timestamp_tokens.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "base/file.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTokenOid = "1.2.840.113549.1.9.16.2.14";

std::string config(const fs::path& pki, const fs::path& work, const TokenOptions& options) {
  std::string text = "[tsa]\ndefault_tsa = this\n[this]\nserial = " + (work / "serial").string() +
                     "\ncrypto_device = builtin\nsigner_cert = " + (pki / "tsa.pem").string() +
                     "\ncerts = " + (pki / "chain.pem").string() +
                     "\nsigner_key = " + (pki / "tsa.key").string() +
                     "\nsigner_digest = sha256\ndefault_policy = 1.3.6.1.4.1.55555.1.1\n"
                     "digests = sha1, sha256, sha384, sha512\naccuracy = secs:1\n"
                     "ordering = no\ntsa_name = yes\ness_cert_id_chain = no\n";
  // The text so far ends inside the [this] section, so the added line belongs to it.
  if (!options.ess_cert_id_alg.empty())
    text += "ess_cert_id_alg = " + options.ess_cert_id_alg + "\n";
  return text;
}

Bytes joined(const std::vector<Bytes>& parts, std::uint8_t tag) {
  return asn1::constructed(tag, std::vector<ByteView>(parts.begin(), parts.end()));
}

}  // namespace

Bytes timestamp_token(const fs::path& pki, const fs::path& work, ByteView data,
                      const TokenOptions& options) {
  // Gives each call in this process its own folder below work, so that the configuration, serial
  // file and output of one token do not overwrite another's.
  static std::atomic<int> counter{0};
  const fs::path dir = work / ("token-" + std::to_string(counter++));
  fs::create_directories(dir);
  const fs::path cnf = dir / "tsa.cnf", input = dir / "data", query = dir / "query.tsq",
                 token = dir / "token.der";
  EXPECT_TRUE(file::write_all(cnf, as_bytes(config(pki, dir, options))));
  EXPECT_TRUE(file::write_all(input, data));
  // The digest name becomes a flag, so "sha1" gives -sha1. It has to be among the digests listed
  // in the configuration, or the reply step refuses the query.
  std::vector<std::string> query_args = {
      "ts",   "-query",      "-data", input.string(), "-" + options.imprint_digest,
      "-out", query.string()};
  if (options.with_signer_certificate) query_args.push_back("-cert");
  const auto q = run_tool("openssl", query_args);
  EXPECT_EQ(q.code, 0) << q.err;
  // With -token_out the bare token is written instead of the whole timestamp response around it.
  const auto r = run_tool("openssl", {"ts", "-reply", "-config", cnf.string(), "-queryfile",
                                      query.string(), "-token_out", "-out", token.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  if (q.code != 0 || r.code != 0) return {};
  return read_file(token);
}

std::vector<Bytes> der_members(ByteView content) {
  std::vector<Bytes> out;
  asn1::Reader reader(content);
  while (!reader.at_end()) {
    const ByteView whole = reader.next()->whole;
    out.emplace_back(whole.begin(), whole.end());
  }
  return out;
}

Bytes timestamp_attribute(std::vector<Bytes> tokens) {
  return asn1::sequence({*asn1::oid(kTokenOid), *asn1::set_of(std::move(tokens))});
}

// Goes down from ContentInfo through the explicit [0] to SignedData, whose last field is the set
// of SignerInfos, and then wraps each level again from the inside out so that the enclosing
// lengths fit the new size. An index past the last signer throws from at().
Bytes with_unsigned_attrs(const Bytes& cms, std::vector<Bytes> attributes, std::size_t index) {
  const auto content_info = der_members(asn1::read_prefix(cms)->content);
  const auto signed_data = asn1::read_one(asn1::read_one(content_info[1])->content);
  std::vector<Bytes> fields = der_members(signed_data->content);
  std::vector<Bytes> signer_infos = der_members(asn1::read_one(fields.back())->content);
  std::vector<Bytes> info = der_members(asn1::read_one(signer_infos.at(index))->content);
  // Unsigned attributes are optional and come last in a SignerInfo; without them the last element
  // is the signature value, which must stay.
  if (info.back()[0] == asn1::tag::context(1)) info.pop_back();
  Bytes unsigned_attrs = *asn1::set_of(std::move(attributes));
  // The [1] tag is implicit: it takes the place of the SET tag, while length and content stay the
  // same.
  unsigned_attrs[0] = asn1::tag::context(1);
  info.push_back(unsigned_attrs);
  signer_infos.at(index) = joined(info, asn1::tag::kSequence);
  // The signers stay in their stored order, as a signer reads them.
  fields.back() = joined(signer_infos, asn1::tag::kSet);
  const Bytes rebuilt = joined(fields, asn1::tag::kSequence);
  return asn1::sequence({content_info[0], asn1::tlv(asn1::tag::context(0), rebuilt)});
}

}  // namespace kalvex::testing

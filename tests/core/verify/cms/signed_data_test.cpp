/*
 * Runs parse_signed_data and embedded_certs over CMS files that openssl makes during the run and
 * over SignedData assembled by hand. The fixture keeps one scratch folder for the suite; sign and
 * openssl_cms write into it and hand back the file's bytes, which a test then parses as they are,
 * pads or cuts. Results are compared with certificates read from the PKI fixtures or with a second
 * parse of the plain bytes. Failing inputs are told apart by the start of their error text.
 */
#include "core/verify/cms/signed_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "core/verify/cms/embedded_certs.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::verify::cms {
namespace {

namespace fs = std::filesystem;

// CMS files made by the openssl command line over the test PKI.
class CmsFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-cms"));
    // The one content file written here is the input of each openssl run, so tests can compare
    // encapsulated content with this literal.
    EXPECT_TRUE(file::write_all(*dir_ / "data", as_bytes("content to sign\n")));
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string pki(const std::string& name) {
    return (testing::pki_fixtures() / name).string();
  }

  // `openssl cms` with `args`, writing DER to `name`; its bytes.
  static Bytes openssl_cms(const std::string& name, std::vector<std::string> args) {
    const fs::path out = *dir_ / name;
    // The caller's options stay in front of the shared input and output options, and the insert at
    // the front then makes cms the first argument, where openssl expects its subcommand.
    args.insert(args.end(),
                {"-in", (*dir_ / "data").string(), "-outform", "DER", "-out", out.string()});
    args.insert(args.begin(), "cms");
    const auto r = testing::run_tool("openssl", args);
    EXPECT_EQ(r.code, 0) << r.err;
    return testing::read_file(out);
  }

  // Without -nodetach the content stays out of the result. -binary keeps openssl from turning the
  // line end into CRLF, which would break the comparisons with the content. A further -signer and
  // -inkey pair in `extra` adds a second SignerInfo.
  static Bytes sign(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-sign",           "-binary", "-signer",
                                     pki("signer.pem"), "-inkey",  pki("signer.key")};
    args.insert(args.end(), extra.begin(), extra.end());
    return openssl_cms(name, args);
  }

  static inline fs::path* dir_ = nullptr;
};

std::vector<Bytes> cert_ders(const SignedData& signed_data) {
  std::vector<Bytes> ders;
  for (const Certificate& cert : embedded_certs(signed_data)) {
    ders.emplace_back(cert.der().begin(), cert.der().end());
  }
  return ders;
}

TEST_F(CmsFiles, ReadsSignedDataWithItsSignersAndCertificates) {
  struct Case {
    std::string name;
    Bytes der;
    std::size_t signers;
    std::vector<std::string> certs;  // PKI files, in DER order
    bool attached;
  };
  const Case cases[] = {
      {"detached with a chain certificate",
       sign("detached.der", {"-certfile", pki("intermediate.pem")}),
       1,
       {"signer.der", "intermediate.der"},
       false},
      {"attached content", sign("attached.der", {"-nodetach"}), 1, {"signer.der"}, true},
      {"two signers",
       sign("two.der", {"-signer", pki("signer-ec.pem"), "-inkey", pki("signer-ec.key")}),
       2,
       {"signer.der", "signer-ec.der"},
       false},
      {"no certificates", sign("nocerts.der", {"-nocerts"}), 1, {}, false},
  };
  for (const Case& c : cases) {
    // Parsed from a copy that is gone before the result is used.
    auto parsed = parse_signed_data(Bytes(c.der));
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    const SignedData copy = *parsed;
    // Assigning an error destroys the SignedData inside parsed. The checks below then hold only if
    // copy keeps alive the bytes its fields refer to.
    parsed = std::unexpected(std::string("dropped"));
    EXPECT_EQ(copy.signer_infos.size(), c.signers) << c.name;
    EXPECT_EQ(copy.encap_content.has_value(), c.attached) << c.name;
    if (c.attached) {
      EXPECT_EQ(as_text(*copy.encap_content), "content to sign\n") << c.name;
    }
    for (const SignerInfo& info : copy.signer_infos) {
      EXPECT_TRUE(std::holds_alternative<IssuerAndSerial>(info.sid)) << c.name;
      EXPECT_FALSE(info.signed_attrs.empty()) << c.name;
      EXPECT_FALSE(info.signature.empty()) << c.name;
      EXPECT_FALSE(info.unsigned_attrs) << c.name;
    }
    std::vector<Bytes> expected;
    for (const std::string& name : c.certs) expected.push_back(testing::read_file(pki(name)));
    // DER orders the members of a SET OF by their encoding, so the files are sorted the same way
    // and the order in which a case lists them does not matter.
    std::ranges::sort(expected, asn1::der_less);
    EXPECT_EQ(cert_ders(copy), expected) << c.name;
    // With -nocerts the field is absent, which must not read as an empty set.
    EXPECT_EQ(copy.certificates.has_value(), !c.certs.empty()) << c.name;
  }
}

TEST_F(CmsFiles, IgnoresBytesBehindTheContentInfo) {
  const Bytes der = sign("padded.der", {"-certfile", pki("intermediate.pem")});
  Bytes padded = der;
  padded.resize(der.size() + 5000, 0);
  const auto plain = parse_signed_data(der);
  const auto parsed = parse_signed_data(padded);
  ASSERT_TRUE(plain && parsed);
  // The stored bytes end with the ContentInfo: none of the 5000 zeros is kept.
  EXPECT_EQ(*parsed->storage, der);
  EXPECT_EQ(parsed->signer_infos.size(), 1u);
  EXPECT_EQ(cert_ders(*parsed), cert_ders(*plain));
}

// A SignedData made by hand: one certificate and an attribute certificate
// (choice [2]) in its certificates field, no signers.
Bytes signed_data_with_other_certificate_choice(const Bytes& cert) {
  const Bytes digest = asn1::sequence({*asn1::oid("2.16.840.1.101.3.4.2.1")});
  // Only the tag matters to the tests; the body is a bare INTEGER, not a real attribute
  // certificate.
  const Bytes attribute_cert = asn1::tlv(asn1::tag::context(2), asn1::small_integer(1));
  Bytes certificates = *asn1::set_of({cert, attribute_cert});
  // [0] IMPLICIT takes the place of the SET tag. Both tags are one byte, so the length and the
  // members behind it stay right.
  certificates[0] = asn1::tag::context(0);
  const Bytes signed_data = asn1::sequence({asn1::small_integer(1), *asn1::set_of({digest}),
                                            asn1::sequence({*asn1::oid("1.2.840.113549.1.7.1")}),
                                            certificates, asn1::tlv(asn1::tag::kSet, {})});
  return asn1::sequence(
      {*asn1::oid("1.2.840.113549.1.7.2"), asn1::tlv(asn1::tag::context(0), signed_data)});
}

TEST_F(CmsFiles, EmbeddedCertsLeavesOutOtherCertificateChoices) {
  const Bytes cert = testing::read_file(pki("signer.der"));
  const auto parsed = parse_signed_data(signed_data_with_other_certificate_choice(cert));
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(parsed->certificates);
  EXPECT_EQ(parsed->certificates->size(), 2u);
  EXPECT_EQ(cert_ders(*parsed), std::vector<Bytes>{cert});
  EXPECT_TRUE(parsed->signer_infos.empty());
}

// Many signers do not sort the certificates field; it is read as stored.
TEST_F(CmsFiles, ReadsCertificatesOutOfDerOrderAsStored) {
  Bytes unsorted_certs =
      signed_data_with_other_certificate_choice(testing::read_file(pki("signer.der")));
  // Swapping the members of the certificates field breaks DER order.
  const Bytes cert = testing::read_file(pki("signer.der"));
  const auto at = std::ranges::search(unsorted_certs, cert).begin() - unsorted_certs.begin();
  const Bytes other = asn1::tlv(asn1::tag::context(2), asn1::small_integer(1));
  // The swapped members fill exactly the bytes of the old ones, so no enclosing length changes.
  // other is 5 bytes long (tag, length and a 3-byte INTEGER), so the certificate moves from at to
  // at + 5. It is copied from its own buffer because the first copy has overwritten its start.
  std::ranges::copy(other, unsorted_certs.begin() + at);
  std::ranges::copy(cert, unsorted_certs.begin() + at + static_cast<long>(other.size()));
  const auto parsed = parse_signed_data(unsorted_certs);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(parsed->certificates);
  EXPECT_EQ(parsed->certificates->size(), 2u);
  EXPECT_EQ(cert_ders(*parsed), std::vector<Bytes>{cert});
}

// openssl -stream writes indefinite lengths and the content in pieces.
TEST_F(CmsFiles, ReadsBerInItsDerForm) {
  Bytes ber = openssl_cms("ber.der", {"-sign", "-binary", "-stream", "-signer", pki("signer.pem"),
                                      "-inkey", pki("signer.key")});
  // 0x80 as the length byte means indefinite length; without it the test would be reading plain
  // DER.
  ASSERT_EQ(ber[1], 0x80);
  // An indefinite length ends with two zero bytes, so the padding looks like more end markers and
  // the parser has to stop at the one that matches.
  ber.resize(ber.size() + 1000, 0);
  const auto parsed = parse_signed_data(ber);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(parsed->encap_content);
  EXPECT_TRUE(std::ranges::equal(*parsed->encap_content, as_bytes("content to sign\n")));
  ASSERT_EQ(parsed->signer_infos.size(), 1u);
  EXPECT_TRUE(parsed->signer_infos[0].signed_attrs_reencoded);
  EXPECT_EQ(cert_ders(*parsed),
            std::vector<Bytes>{testing::read_file(testing::pki_fixtures() / "signer.der")});
  const auto der = parse_signed_data(sign("der.der"));
  ASSERT_TRUE(der);
  EXPECT_FALSE(der->signer_infos[0].signed_attrs_reencoded);
}

TEST_F(CmsFiles, NamesTheLayerThatFailsToParse) {
  const Bytes der = sign("errors.der");
  const auto streamed = [](std::size_t cut) {
    Bytes ber = openssl_cms("stream.der", {"-sign", "-binary", "-stream", "-signer",
                                           pki("signer.pem"), "-inkey", pki("signer.key")});
    // A cut of 2 takes away the end marker of the outermost element, so only its closing is
    // missing.
    ber.resize(ber.size() - cut);
    return ber;
  };
  // The outer layer is sound, but the inner SEQUENCE stops after its first INTEGER, so the error
  // must come from the second layer.
  const Bytes bad_signed_data =
      asn1::sequence({*asn1::oid("1.2.840.113549.1.7.2"),
                      asn1::tlv(asn1::tag::context(0), asn1::sequence({asn1::small_integer(1)}))});
  struct Case {
    std::string name;
    Bytes der;
    std::string error_prefix;
  };
  const Case cases[] = {
      {"truncated", Bytes(der.begin(), der.begin() + 200), "ContentInfo parse: "},
      {"indefinite lengths (streamed) cut short", streamed(2), "ContentInfo parse: "},
      {"empty", {}, "ContentInfo parse: "},
      {"plain data content", openssl_cms("data.der", {"-data_create"}),
       "not a SignedData ContentInfo"},
      {"SignedData without its fields", bad_signed_data, "SignedData parse: "},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_signed_data(c.der);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_TRUE(parsed.error().starts_with(c.error_prefix)) << c.name << ": " << parsed.error();
  }
}

}  // namespace
}  // namespace kalvex::verify::cms

/*
 * Verifies signatures that openssl makes over a short fixed content, both untouched and altered
 * after parsing. openssl_sign yields the CMS bytes; check parses them, finds the certificate of
 * the first SignerInfo, lets a callback alter either, and only then computes the expected digest
 * and runs verify_signer_full. Altering the parsed values lets a test break one relation at a time
 * without making a new file for each. The last test leaves CMS aside and checks certificate
 * signatures directly, with a key and a certificate chosen by name.
 */
#include "core/verify/cms/signer_verify.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "core/verify/cms/cert_signature.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "core/verify/cms/signer_certificate.hpp"
#include "platform/asn1/oids.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"

namespace kalvex::verify::cms {
namespace {

namespace fs = std::filesystem;
const Bytes kContent = Bytes{'s', 'i', 'g', 'n', 'e', 'd', '\n'};

std::string pki(const std::string& name) { return (testing::verify_pki() / name).string(); }

Certificate cert(const std::string& name) {
  return *Certificate::parse(testing::read_file(testing::verify_pki() / (name + ".der")));
}

// A CAdES signature by `signer` over kContent from `openssl cms -sign`.
Bytes openssl_sign(const std::string& signer, std::vector<std::string> options) {
  static const fs::path dir = testing::temp_dir("verify-signer");
  static int count = 0;
  const fs::path data = dir / "data", out = dir / ("cms-" + std::to_string(++count) + ".der");
  EXPECT_TRUE(file::write_all(data, kContent));
  std::vector<std::string> args = {"cms",      "-sign",
                                   "-binary",  "-cades",
                                   "-signer",  pki(signer + ".pem"),
                                   "-inkey",   pki(signer + ".key"),
                                   "-in",      data.string(),
                                   "-outform", "DER",
                                   "-out",     out.string()};
  // Appended last, because openssl applies -keyopt to the -signer and -inkey given before it.
  args.insert(args.end(), options.begin(), options.end());
  const auto r = testing::run_tool("openssl", args);
  EXPECT_EQ(r.code, 0) << r.err;
  return testing::read_file(out);
}

// The full check of the first SignerInfo over `content`, as a PDF signature
// is checked; `change` may alter the SignerInfo and the certificate first.
template <class Change>
SignerCheck check(const Bytes& cms_der, ByteView content, Change change) {
  const auto signed_data = parse_signed_data(cms_der);
  EXPECT_TRUE(signed_data) << signed_data.error();
  // A function that returns a value cannot use ASSERT, so a failed step returns a result whose
  // text starts with "test:", which sets it apart from the verifier's own.
  if (!signed_data) return SignerCheck::malformed("test: no SignedData");
  SignerInfo info = signed_data->signer_infos.at(0);
  auto signer = signer_certificate(*signed_data, info);
  EXPECT_TRUE(signer);
  if (!signer) return SignerCheck::malformed("test: no signer");
  // Runs after the certificate lookup and before the digest is computed: a changed digest
  // algorithm reaches expected_message_digest, and a replaced certificate is not looked up again.
  change(info, *signer);
  return verify_signer_full(*signer, info, expected_message_digest(info, content),
                            asn1::oids::kData, true);
}

SignerCheck check(const Bytes& cms_der) {
  return check(cms_der, kContent, [](SignerInfo&, Certificate&) {});
}

TEST(SignerVerify, OpensslSignaturesOfEverySupportedKindAreValid) {
  struct Case {
    std::string what, signer;
    std::vector<std::string> options;
  };
  // The salts of 32 and 64 bytes equal the digest sizes of SHA-256 and SHA-512. 20 is the default
  // of saltLength, and DER leaves default values out, so the verifier has to supply it itself.
  const Case cases[] = {
      {"RSA PKCS#1 v1.5 SHA-256", "signer", {"-md", "sha256"}},
      {"RSA PKCS#1 v1.5 SHA-384", "signer", {"-md", "sha384"}},
      {"RSA PKCS#1 v1.5 SHA-512", "signer", {"-md", "sha512"}},
      {"RSA-PSS salt 32",
       "signer",
       {"-md", "sha256", "-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:32"}},
      {"RSA-PSS salt 64",
       "signer",
       {"-md", "sha512", "-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:64"}},
      {"RSA-PSS salt 20, saltLength left out",
       "signer",
       {"-md", "sha256", "-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:20"}},
      {"ECDSA P-256 SHA-256", "signer-ec", {"-md", "sha256"}},
      {"ECDSA P-384 SHA-384", "p384-signer", {"-md", "sha384"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(openssl_sign(c.signer, c.options)), SignerCheck::valid()) << c.what;
  }
}

TEST(SignerVerify, ChangesAndUnsupportedForms) {
  const Bytes rsa = openssl_sign("signer", {"-md", "sha256"});
  const Bytes sha384_oid = *asn1::oid(asn1::oids::kSha384);
  struct Case {
    std::string what;
    SignerCheck expected;
    SignerCheck got;
  };
  const Case cases[] = {
      {"a changed content byte", SignerCheck::digest_mismatch(),
       check(rsa, Bytes{'s', 'i', 'g', 'n', 'e', 'D', '\n'}, [](SignerInfo&, Certificate&) {})},
      {"a changed signature byte", SignerCheck::signature_invalid(),
       check(rsa, kContent,
             [changed = Bytes{}](SignerInfo& info, Certificate&) mutable {
               // The buffer lives in the capture, since info.signature may refer to it until check
               // has returned. One flipped bit at offset 10 keeps the length, so the signature is
               // wrong in value but not in size.
               changed.assign(info.signature.begin(), info.signature.end());
               changed[10] ^= 0x01;
               info.signature = changed;
             })},
      {"the ESS hash of another certificate", SignerCheck::signature_invalid(),
       check(rsa, kContent, [](SignerInfo&, Certificate& signer) { signer = cert("tsa"); })},
      {"a 32-byte messageDigest under SHA-384",
       SignerCheck::unsupported("message-digest length disagrees with the digestAlgorithm"),
       check(rsa, kContent,
             [&](SignerInfo& info, Certificate&) {
               // subspan(2) drops the tag and length bytes, as the field holds only the content
               // octets. SHA-384 gives 48 bytes and the signed messageDigest has 32, which must be
               // reported as unsupported, not as a digest mismatch.
               info.digest_algorithm.oid = ByteView(sha384_oid).subspan(2);
             })},
      {"a P-384 key under ecdsa-with-SHA256",
       SignerCheck::unsupported("ECDSA on an unsupported curve (only P-256/P-384 offline)"),
       check(openssl_sign("p384-signer", {"-md", "sha256"}))},
      {"an 8192-bit RSA signer", SignerCheck::malformed("signer key not RSA / unreadable"),
       check(openssl_sign("rsa8192-signer", {"-md", "sha256"}))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind, c.expected.kind) << c.what << ": " << c.got.text;
    // The wording is part of what the test fixes, so a new message in the verifier needs a change
    // here too.
    EXPECT_EQ(c.got.text, c.expected.text) << c.what;
  }
}

// The content octets of a dotted OID.
Bytes oid_content(std::string_view dotted) {
  const Bytes oid = *asn1::oid(dotted);
  // Two bytes of header are dropped, which holds while the content is under 128 bytes and its
  // length fits in one byte. 1.2.840.113549.2.9 encodes to 10 bytes and leaves 8.
  return Bytes(oid.begin() + 2, oid.end());
}

TEST(SignerVerify, SignatureAlgorithmMustFitTheKeyTheDigestAndTheProtectionAttribute) {
  const Bytes rsa = openssl_sign("signer", {"-md", "sha256"});
  const Bytes ec = openssl_sign("signer-ec", {"-md", "sha256"});
  // Replaces just the label; the key, the signature and the digest algorithm stay as signed, so
  // the result hangs on whether the label fits them.
  const auto labelled = [](const Bytes& cms, std::string_view oid) {
    return check(cms, kContent, [label = oid_content(oid)](SignerInfo& info, Certificate&) {
      info.signature_algorithm.oid = label;
    });
  };
  // A CMSAlgorithmProtection attribute with `digest`, then `rest` ([1] or [2]).
  const auto protected_by = [](const Bytes& cms, std::string_view digest, Bytes rest) {
    const Bytes type = oid_content(asn1::oids::kCmsAlgorithmProtection);
    const Bytes value = asn1::sequence({asn1::sequence({*asn1::oid(digest)}), rest});
    return check(cms, kContent, [type, value](SignerInfo& info, Certificate&) {
      // The attribute joins the parsed list after signing. The valid case below therefore passes
      // only if the signature is checked over the attribute bytes as signed and not over this
      // list.
      info.signed_attrs.push_back({type, {*asn1::read_one(value)}});
    });
  };
  const auto algorithm = [](std::uint8_t tag, std::string_view oid) {
    const Bytes id = *asn1::oid(oid);
    // Implicit tagging: the given tag stands where SEQUENCE would, around the OID and a NULL
    // parameter.
    return asn1::constructed(tag, {id, asn1::null_value()});
  };
  const Bytes own_signature = algorithm(asn1::tag::context(1), asn1::oids::kRsaEncryption);
  // A label that names a hash must name the one in digestAlgorithm: sha256WithRSA passes beside
  // SHA-256, sha384WithRSA does not. The failing protection cases each depart in one item from the
  // set that passes.
  const struct {
    std::string what;
    SignerCheck expected;
    SignerCheck got;
  } cases[] = {
      {"RSA labelled with a curve", SignerCheck::signature_invalid(),
       labelled(rsa, asn1::oids::kP256)},
      {"RSA labelled sha3-256WithRSA beside SHA-256", SignerCheck::signature_invalid(),
       labelled(rsa, "2.16.840.1.101.3.4.3.14")},
      {"RSA labelled sha384WithRSA beside SHA-256", SignerCheck::signature_invalid(),
       labelled(rsa, asn1::oids::kSha384WithRsa)},
      {"RSA labelled ECDSA", SignerCheck::signature_invalid(),
       labelled(rsa, asn1::oids::kEcdsaWithSha256)},
      {"RSA labelled sha256WithRSA", SignerCheck::valid(),
       labelled(rsa, asn1::oids::kSha256WithRsa)},
      {"ECDSA labelled RSA", SignerCheck::signature_invalid(),
       labelled(ec, asn1::oids::kSha256WithRsa)},
      {"ECDSA labelled with SHA-384 beside SHA-256", SignerCheck::signature_invalid(),
       labelled(ec, asn1::oids::kEcdsaWithSha384)},
      {"protection naming the SignerInfo's algorithms", SignerCheck::valid(),
       protected_by(rsa, asn1::oids::kSha256, own_signature)},
      {"protection naming another digest", SignerCheck::signature_invalid(),
       protected_by(rsa, asn1::oids::kSha384, own_signature)},
      {"protection naming another signature algorithm", SignerCheck::signature_invalid(),
       protected_by(rsa, asn1::oids::kSha256,
                    algorithm(asn1::tag::context(1), asn1::oids::kSha512WithRsa))},
      {"protection naming a MAC algorithm", SignerCheck::signature_invalid(),
       protected_by(rsa, asn1::oids::kSha256,
                    algorithm(asn1::tag::context(2), "1.2.840.113549.2.9"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind, c.expected.kind) << c.what << ": " << c.got.text;
  }
}

TEST(SignerVerify, ContentInfoFollowedByZerosParsesAndVerifies) {
  Bytes padded = openssl_sign("signer", {"-md", "sha256"});
  // PDF writers pad the space reserved for a signature with zeros, so the bytes behind the
  // ContentInfo must affect neither parsing nor the result.
  padded.resize(padded.size() + 10000, 0);
  EXPECT_EQ(check(padded), SignerCheck::valid());
}

// verify_cert_signature over the certificate `subject` with `issuer`'s key.
CertSigCheck issuer_signature(const std::string& issuer, const std::string& subject) {
  const Certificate signed_cert = cert(subject);
  const auto& fields = signed_cert.fields();
  // The first content byte of a BIT STRING counts its unused bits and is not part of the
  // signature. The algorithm is read from the subject, the key from the issuer.
  return verify_cert_signature(cert(issuer), fields.tbs, fields.signature.content.subspan(1),
                               fields.signature_algorithm);
}

TEST(CertSignature, ChecksRsaPssAndEveryCurveAndLeavesSha1Uncheckable) {
  struct Case {
    std::string issuer, subject;
    CertSigCheck expected;
  };
  // A wrong key gives Invalid, even one on another curve as with p384-root and p521-leaf.
  // NotCheckable is a third answer, which says nothing about whether the signature is good.
  const Case cases[] = {
      {"intermediate", "signer", CertSigCheck::Valid},
      {"root", "signer", CertSigCheck::Invalid},
      {"root", "pss-leaf", CertSigCheck::Valid},
      {"p384-root", "p384-by-sha256", CertSigCheck::Valid},
      {"p384-root", "p384-signer", CertSigCheck::Valid},
      {"p521-root", "p521-leaf", CertSigCheck::Valid},
      {"p384-root", "p521-leaf", CertSigCheck::Invalid},
      {"root", "sha1-leaf", CertSigCheck::NotCheckable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(issuer_signature(c.issuer, c.subject), c.expected) << c.issuer << " / " << c.subject;
  }
}

}  // namespace
}  // namespace kalvex::verify::cms

// Files as other signing tools write them: CMS in BER, PDF signatures of the
// legacy kind without the ESS signing-certificate attribute or without any
// signed attribute, another tool's LTV update of a PDF, ASiC containers with
// one data file. The fixtures are checked by openssl, pdfsig or qpdf as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/time.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/entry/verify_file.hpp"
#include "core/verify/report/report_json.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/asic_container.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/foreign_cms.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/timestamp_tokens.hpp"
#include "tests/support/xml_signing.hpp"

namespace kalvex::verify {
namespace {

namespace fs = std::filesystem;

// One hour ahead of the start of the run, so certificates and signatures made during the tests are
// already valid at the time the verifier judges by. The value is computed once, so the checks of
// one run share the same moment.
const std::int64_t kNow = time::unix_seconds(time::system_now()) + 3600;
// Expected note, compared as a whole text, for a signature whose signing certificate is not bound
// by an ESS attribute. Such a signature gets Dogrulanamadi, neither valid nor invalid, so a change
// of the wording in the verifier has to be made here too.
constexpr std::string_view kUnbound =
    "İmza sertifikası imzaya bağlanmamış (ESS özniteliği yok); imza PAdES temel düzeyinde değil";
// Note of a signature that verified while its revocation status was not looked up. The verdict is
// still Gecerli, and the timestamp case below appends its own remark to this text.
constexpr std::string_view kNotChecked =
    "Çevrimdışı doğrulandı; iptal durumu (OCSP/CRL) kontrol edilmedi";

// The helpers are static, so the lambdas in the case tables can call them without a fixture
// object. They share one scratch directory and pass files to the outside tools through it.
class ForeignSigners : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; scratch() dereferences dir_ and so must not be
  // called before this.
  static void SetUpTestSuite() { dir_ = new fs::path(testing::temp_dir("foreign-signers")); }
  // Frees the path object; this statement itself removes nothing from the disk.
  static void TearDownTestSuite() { delete dir_; }

  // The PKI of the signer, its intermediate and the root. The XAdES signatures come from
  // testing::verify_pki() instead, which is why verify() needs two anchors.
  static const fs::path& pki() { return testing::pki_fixtures(); }
  // The same name gives the same path, so a helper with a fixed file name overwrites its earlier
  // output. Helpers that number their files keep them apart.
  static fs::path scratch(const std::string& name) { return *dir_ / name; }

  // Passes both roots as trust anchors and judges at kNow. `original` stays empty unless the
  // signature is detached and the signed file has to be supplied beside it.
  static VerifyReport verify(ByteView file, std::optional<ByteView> original = std::nullopt) {
    // The XAdES signatures of the container helper come from the verifier's PKI.
    return verify_file_with(file, original,
                            {testing::read_file(pki() / "root.der"),
                             testing::read_file(testing::verify_pki() / "root.der")},
                            kNow);
  }

  // A CMS over `data` by openssl cms, without -cades unless asked, with the
  // test signer and its intermediate.
  static Bytes openssl_sign(ByteView data, std::vector<std::string> options) {
    // The counter outlives the call and is raised once, in the next line, so the input and output
    // of one call share a number: data-1 with cms-1, then data-2 with cms-2.
    static int count = 0;
    const fs::path in = scratch("data-" + std::to_string(++count));
    const fs::path out = scratch("cms-" + std::to_string(count));
    // EXPECT and not ASSERT, because ASSERT_* returns without a value and cannot be used in a
    // function that returns Bytes.
    EXPECT_TRUE(file::write_all(in, data));
    // Without -nodetach the result is a detached signature that leaves out the content. -binary
    // keeps openssl from translating line ends, which would change the digest of a PDF's bytes.
    // -certfile embeds the intermediate, so a verifier that holds just the root can still build
    // the chain.
    std::vector<std::string> args = {"cms",
                                     "-sign",
                                     "-binary",
                                     "-md",
                                     "sha256",
                                     "-in",
                                     in.string(),
                                     "-signer",
                                     (pki() / "signer.pem").string(),
                                     "-inkey",
                                     (pki() / "signer.key").string(),
                                     "-certfile",
                                     (pki() / "intermediate.pem").string(),
                                     "-outform",
                                     "DER",
                                     "-out",
                                     out.string()};
    // Extra options go after the fixed ones. "-noattr" leaves out the signed attributes
    // altogether, while "-nosmimecap" drops just the S/MIME capabilities and keeps the others.
    args.insert(args.end(), options.begin(), options.end());
    const auto r = testing::run_tool("openssl", args);
    EXPECT_EQ(r.code, 0) << r.err;
    return testing::read_file(out);
  }

  // openssl's own verdict on a detached CMS (DER or BER) over `content`.
  static bool openssl_verifies(ByteView cms, ByteView content) {
    // A counter of its own, apart from the one in openssl_sign(); the different file name prefixes
    // keep the two series from colliding.
    static int count = 0;
    const fs::path sig = scratch("check-" + std::to_string(++count) + ".p7s");
    const fs::path data = scratch("check-" + std::to_string(count) + ".data");
    EXPECT_TRUE(file::write_all(sig, cms));
    EXPECT_TRUE(file::write_all(data, content));
    // The exit code is the verdict. The CA file holds the root alone, so the intermediate must
    // come out of the CMS itself. "-purpose any" lifts the S/MIME purpose check that openssl
    // applies to the signer by default, and the verified content is thrown away.
    return testing::run_tool("openssl",
                             {"cms", "-verify", "-binary", "-inform", "DER", "-in", sig.string(),
                              "-content", data.string(), "-CAfile", (pki() / "root.pem").string(),
                              "-purpose", "any", "-out", "/dev/null"})
               .code == 0;
  }

  // pdfsig's verdict on the file's one signature.
  static std::string pdfsig_verdict(const Bytes& pdf) {
    // A fixed name, overwritten by each call; the verdict is read from the tool's output before
    // the next call can replace the file.
    const fs::path path = scratch("pdfsig.pdf");
    EXPECT_TRUE(file::write_all(path, pdf));
    const auto r = testing::run_tool(
        "pdfsig", {"-nssdir", "sql:" + testing::nss_db().string(), path.string()});
    // The label is 22 characters long, so the text from at + 22 up to the line end is the verdict:
    // "Signature Validation: Signature is Valid." gives "Signature is Valid.". Without the label
    // the whole output is returned, which makes the failing comparison show what pdfsig said
    // instead.
    const std::size_t at = r.out.find("Signature Validation: ");
    return at == std::string::npos ? r.out : r.out.substr(at + 22, r.out.find('\n', at) - at - 22);
  }

  // `in` signed at B-B by the engine with the test signer.
  static Bytes engine_sign(const fs::path& in) {
    // Also a fixed name. Callers get the bytes and not the path, so a later signing run does not
    // disturb an earlier result.
    const fs::path out = scratch("engine.pdf");
    // Runs the built command line program in its own process, so the input is a PDF exactly as the
    // program writes it to disk.
    const auto r = testing::run_program(
        fs::path(KALVEX_BIN_DIR) / "pades-sign",
        {"--in", in.string(), "--out", out.string(), "--key", (pki() / "signer.key").string(),
         "--cert", (pki() / "signer.pem").string(), "--chain",
         (pki() / "intermediate.pem").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return testing::read_file(out);
  }

  // Signs classic.pdf at the first call and returns the same bytes from then on. The tests share
  // this one PDF, and it is const, so each of them derives its variant from a copy or a file.
  static const Bytes& engine_signed() {
    static const Bytes pdf = engine_sign(testing::pdf_fixtures() / "classic.pdf");
    return pdf;
  }

  // The second writer (second_writer.py) with `args`.
  static void second_writer(std::vector<std::string> args) {
    // python3 takes the script as its first argument, so the path goes in front of the caller's
    // arguments. `args` is a copy and the caller's vector stays as it was.
    args.insert(args.begin(), KALVEX_SOURCE_DIR "/tests/core/verify/entry/second_writer.py");
    const auto written = testing::run_tool("python3", args);
    EXPECT_EQ(written.code, 0) << written.err;
  }

  // Null until SetUpTestSuite has run; `inline` lets it be defined inside the class.
  static inline fs::path* dir_ = nullptr;
};

// The signature value of the CMS's first SignerInfo.
Bytes signature_value(const Bytes& cms) {
  // The value is copied into Bytes of its own, because a view must not outlive what it was read
  // from. at(0) throws if the CMS has no SignerInfo.
  const auto signed_data = cms::parse_signed_data(cms);
  EXPECT_TRUE(signed_data) << signed_data.error();
  const ByteView value = signed_data->signer_infos.at(0).signature;
  return Bytes(value.begin(), value.end());
}

// The signing-certificate attribute of version 1 naming `certificate` by
// its SHA-1 hash.
Bytes ess_v1(const Bytes& certificate) {
  const auto hash = crypto::sha1(certificate);
  // The certificate identifier holds the hash alone; the optional issuer and serial number are
  // left out, so the match rests on the hash.
  const Bytes cert_id = asn1::sequence({asn1::octet_string(hash)});
  // Two levels of SEQUENCE around the identifier: the inner one is the list of certificates, here
  // with one element, and the outer one is the attribute's value.
  const Bytes value = asn1::sequence({asn1::sequence({cert_id})});
  // An attribute in CMS is its OID followed by a SET of values, even where there is one value.
  return asn1::sequence(
      {*asn1::oid("1.2.840.113549.1.9.16.2.12"), asn1::constructed(asn1::tag::kSet, {value})});
}

// Each case puts another CMS into the same engine-signed PDF and checks the whole report. BER must
// make no difference to the verdict. A missing ESS attribute leads to Dogrulanamadi, and one that
// names the wrong certificate to Gecersiz.
TEST_F(ForeignSigners, PdfSignaturesInBerAndWithoutTheEssAttribute) {
  // Issued again under the signer's serial and key: a SignerInfo names it
  // as well as the signer, but an ESS attribute does not.
  const std::string twin = testing::reissued_signer(
      pki(), *dir_, "twin", 30, "0x" + [] {
        // openssl prints the serial as "serial=1A2B" and a newline. With '=' at 6 and the newline
        // at 11, substr(7, 4) gives "1A2B", and the twin is issued with "0x1A2B".
        const auto r = testing::run_tool(
            "openssl", {"x509", "-noout", "-serial", "-in", (pki() / "signer.pem").string()});
        return r.out.substr(r.out.find('=') + 1, r.out.find('\n') - r.out.find('=') - 1);
      }());
  // Both certificates are needed as DER, since the last case looks for the first one's bytes
  // inside a CMS and overwrites them with the second's.
  const Bytes signer_der = testing::read_file(pki() / "signer.der");
  const Bytes twin_der = testing::read_file(twin + ".der");

  using Maker = std::function<Bytes(ByteView covered)>;
  // openssl's -cades signature in BER, which openssl itself verifies.
  const auto in_ber = [&](Bytes cms, ByteView covered) {
    // The inequality proves that the encoding really changed; otherwise the case would test DER a
    // second time. openssl's check shows that the fixture is a valid signature, so a bad report
    // points to the verifier.
    Bytes ber = testing::ber_reencoded(cms);
    EXPECT_NE(ber, cms);
    EXPECT_TRUE(openssl_verifies(ber, covered));
    return ber;
  };
  // Both remarks end up in one note, joined by "; ". The timestamp is valid but its authority is
  // not on the trusted list; the expected verdict stays Gecerli and the level is still B-T.
  const std::string with_timestamp_note =
      std::string(kNotChecked) +
      "; Zaman damgası geçerli ancak zaman damgası makamı güvenilen listede değil";
  // `legacy` goes to with_signature_replaced() together with the signer. The last two members have
  // defaults, so rows at B-B that pdfsig is not asked about can leave them out.
  struct Case {
    std::string name;
    Maker sign;
    bool legacy;
    Verdict verdict;
    SubIndication sub_indication;
    std::string note;
    SignatureLevel level = SignatureLevel::BB;
    // pdfsig reads BER, but not an indefinite length at the end of /Contents.
    bool pdfsig_valid = false;
  };
  // The lambdas capture locals by reference. They are called in the loop below, inside the same
  // scope, so those locals are still alive.
  const Case cases[] = {
      {"CAdES in BER",
       [&](ByteView covered) {
         return in_ber(testing::openssl_cms_sign(pki(), *dir_, "signer", covered), covered);
       },
       false, Verdict::Gecerli, SubIndication::None, std::string(kNotChecked)},
      {"CAdES in BER with a timestamp token in BER",
       [&](ByteView covered) {
         // The order matters: the token is made over the signature value, so the signature has to
         // exist first. The token then goes into the unsigned attributes, which the signature does
         // not cover, and the re-encoding comes last so that it takes in the finished structure.
         const Bytes cms = testing::openssl_cms_sign(pki(), *dir_, "signer", covered);
         const Bytes token = testing::timestamp_token(pki(), *dir_, signature_value(cms));
         return in_ber(testing::with_unsigned_attrs(cms, {testing::timestamp_attribute({token})}),
                       covered);
       },
       false, Verdict::Gecerli, SubIndication::None, with_timestamp_note, SignatureLevel::BT},
      {"legacy without signed attributes",
       [&](ByteView covered) { return openssl_sign(covered, {"-noattr"}); }, true,
       Verdict::Dogrulanamadi, SubIndication::None, std::string(kUnbound), SignatureLevel::BB,
       true},
      {"legacy with signed attributes but no ESS attribute",
       [&](ByteView covered) { return openssl_sign(covered, {}); }, true, Verdict::Dogrulanamadi,
       SubIndication::None, std::string(kUnbound), SignatureLevel::BB, true},
      {"legacy in BER without an ESS attribute",
       [&](ByteView covered) { return in_ber(openssl_sign(covered, {"-nosmimecap"}), covered); },
       true, Verdict::Dogrulanamadi, SubIndication::None, std::string(kUnbound)},
      {"legacy with a version 1 ESS attribute",
       [&](ByteView covered) {
         // Adding a signed attribute changes the bytes that the signature covers, which is why the
         // signer's key is passed along here.
         return testing::with_signed_attribute(openssl_sign(covered, {}), ess_v1(signer_der),
                                               pki() / "signer.key", *dir_);
       },
       true, Verdict::Gecerli, SubIndication::None, std::string(kNotChecked), SignatureLevel::BB,
       true},
      {"legacy with a version 1 ESS attribute naming another certificate",
       [&](ByteView covered) {
         // The attribute names the intermediate while the SignerInfo names the signer. The
         // contradiction alone is reported as a cryptographic failure, unlike a missing attribute,
         // which leaves the signature undecided.
         return testing::with_signed_attribute(
             openssl_sign(covered, {}), ess_v1(testing::read_file(pki() / "intermediate.der")),
             pki() / "signer.key", *dir_);
       },
       true, Verdict::Gecersiz, SubIndication::SigCryptoFailure,
       "İmza kriptografik olarak doğrulanamadı"},
      {"an ESS attribute that names another certificate than the SignerInfo",
       [&](ByteView covered) {
         // The embedded signer certificate is exchanged for its twin. Serial and key still fit the
         // SignerInfo, so what gives the exchange away is the certificate hash in the signed ESS
         // attribute.
         Bytes cms = testing::openssl_cms_sign(pki(), *dir_, "signer", covered);
         const auto at = std::ranges::search(cms, signer_der);
         EXPECT_EQ(twin_der.size(), signer_der.size());
         // The twin is written over the old bytes in place, so it must have exactly the same size;
         // otherwise the DER lengths around it would no longer fit. An empty range means the
         // signer certificate was not found.
         if (!at.empty() && twin_der.size() == signer_der.size()) {
           std::ranges::copy(twin_der, at.begin());
         }
         return cms;
       },
       false, Verdict::Gecersiz, SubIndication::SigCryptoFailure,
       "İmza kriptografik olarak doğrulanamadı"},
  };
  for (const Case& c : cases) {
    // The signer function receives the bytes the PDF signature covers and returns the CMS that
    // takes the place of the engine's.
    const Bytes pdf = testing::with_signature_replaced(engine_signed(), c.sign, c.legacy);
    const VerifyReport report = verify(pdf);
    const std::string json = report_json(report).dump();
    // ASSERT, because signatures[0] is read right after it. The JSON report is added to the
    // messages so that a failure shows the complete result.
    ASSERT_EQ(report.signature_count(), 1u) << c.name << json;
    const SignatureReport& s = report.signatures[0];
    EXPECT_EQ(s.verdict, c.verdict) << c.name << json;
    EXPECT_EQ(s.sub_indication, c.sub_indication) << c.name << json;
    EXPECT_EQ(s.note, c.note) << c.name << json;
    EXPECT_EQ(s.level, c.level) << c.name << json;
    EXPECT_EQ(s.signer_cn, "Test Signer") << c.name << json;
    EXPECT_FALSE(s.modified_after_signing) << c.name << json;
    if (c.pdfsig_valid) {
      EXPECT_EQ(pdfsig_verdict(pdf), "Signature is Valid.") << c.name;
    }
  }
}

// A PDF's BER signature as a .p7s beside what it signs, and a .p7m in BER.
TEST_F(ForeignSigners, CmsFilesInBer) {
  // Filled by the callback below. with_signature_replaced() is called here for the covered bytes
  // it hands over, and the PDF it returns is not kept.
  Bytes content, detached;
  testing::with_signature_replaced(
      engine_signed(),
      [&](ByteView covered) {
        // `covered` is a view, so its bytes are copied for use after the callback has returned.
        content.assign(covered.begin(), covered.end());
        detached =
            testing::ber_reencoded(testing::openssl_cms_sign(pki(), *dir_, "signer", covered));
        return detached;
      },
      false);
  // Checks signature and content as a pair before the verifier sees them, which also shows that
  // the callback was run.
  ASSERT_TRUE(openssl_verifies(detached, content));
  // -nodetach puts the 100 content bytes inside the CMS, so this file needs no original.
  const Bytes attached = testing::ber_reencoded(
      testing::openssl_cms_sign(pki(), *dir_, "signer", Bytes(100, 'x'), {"-nodetach"}));
  const struct {
    std::string name;
    Bytes file;
    std::optional<Bytes> original;
    bool needs_original;
  } cases[] = {
      {".p7s beside its document", detached, content, true},
      {".p7m with its content in pieces", attached, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(needs_original_file(c.file), c.needs_original) << c.name;
    // The optional Bytes has to be turned into an optional view by hand. The view points into the
    // case table, which outlives the call.
    const VerifyReport report =
        verify(c.file, c.original ? std::optional<ByteView>(*c.original) : std::nullopt);
    const std::string json = report_json(report).dump();
    ASSERT_EQ(report.signature_count(), 1u) << c.name << json;
    EXPECT_EQ(report.signatures[0].verdict, Verdict::Gecerli) << c.name << json;
    EXPECT_EQ(report.signatures[0].note, kNotChecked) << c.name << json;
  }
}

// Another tool's long-term-validation step after the engine's signature: one
// incremental update adds a store and updates /Info and the XMP metadata.
TEST_F(ForeignSigners, LtvUpdatesOfASecondWriter) {
  // The signed PDF is written out because the second writer works on paths. The first four cases
  // extend this same file, each starting from the unextended version.
  const fs::path signed_pdf = scratch("to-extend.pdf");
  ASSERT_TRUE(file::write_all(signed_pdf, engine_signed()));
  // Signed while its first page uses the information dictionary as a
  // graphics state: that dictionary is no metadata.
  const fs::path sharing = scratch("sharing.pdf");
  second_writer(
      {"--share-info", (testing::pdf_fixtures() / "classic.pdf").string(), sharing.string()});
  // This one is signed after the sharing was put in, so the sharing itself is part of what was
  // signed and only the later update of /Info is a change.
  const fs::path signed_sharing = scratch("sharing-signed.pdf");
  ASSERT_TRUE(file::write_all(signed_sharing, engine_sign(sharing)));
  // `revision` is the one expectation per row; the verdict and the modified flag are derived from
  // it in the loop.
  const struct {
    std::string name;
    fs::path signed_pdf;
    std::vector<std::string> options;
    PostSignRevision revision;
  } cases[] = {
      {"store, /Info and XMP", signed_pdf, {}, PostSignRevision::LtvRevision},
      {"and the page tree and content written again unchanged",
       signed_pdf,
       {"--rewrite-pages"},
       PostSignRevision::LtvRevision},
      {"and the page content changed",
       signed_pdf,
       {"--change-content"},
       PostSignRevision::UnmanagedChange},
      {"/Info and XMP without a store",
       signed_pdf,
       {"--no-store"},
       PostSignRevision::UnmanagedChange},
      {"an /Info the page uses as well", signed_sharing, {}, PostSignRevision::UnmanagedChange},
  };
  for (const auto& c : cases) {
    const fs::path out = scratch("extended.pdf");
    // Positional arguments first: the input, the output and a certificate file, then the options
    // of the case.
    std::vector<std::string> args = {c.signed_pdf.string(), out.string(),
                                     (pki() / "signer.der").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    second_writer(args);
    // qpdf exits with 0 only if it finds neither errors nor warnings, so a malformed update stops
    // the test here and is not taken for a decision of the verifier.
    ASSERT_EQ(testing::run_tool("qpdf", {"--check", out.string()}).code, 0) << c.name;
    const Bytes pdf = testing::read_file(out);
    const VerifyReport report = verify(pdf);
    const std::string json = report_json(report).dump();
    ASSERT_EQ(report.signature_count(), 1u) << c.name << json;
    const SignatureReport& s = report.signatures[0];
    EXPECT_EQ(s.post_sign_revision, c.revision) << c.name << json;
    // An accepted LTV update keeps Gecerli and leaves the modified flag unset. An UnmanagedChange
    // sets the flag and lowers the verdict to Dogrulanamadi, not to Gecersiz, since the signature
    // itself still holds.
    const bool kept = c.revision == PostSignRevision::LtvRevision;
    EXPECT_EQ(s.verdict, kept ? Verdict::Gecerli : Verdict::Dogrulanamadi) << c.name << json;
    EXPECT_EQ(s.modified_after_signing, !kept) << c.name << json;
    // Holds for the changed page content as well: an incremental update appends to the file and
    // leaves the signed byte range alone. The verdicts above therefore differ through the look at
    // the later revision, not through the digest.
    EXPECT_EQ(pdfsig_verdict(pdf), "Signature is Valid.") << c.name;
  }
}

// Containers made with zip and openssl cms: a CAdES signature over an
// ASiCManifest beside one data file is an ASiC-E, not an ASiC-S.
TEST_F(ForeignSigners, AsicContainersWithOneDataFile) {
  namespace asic = testing::asic;
  const Bytes document = to_bytes("the contract\n");
  // The signature covers this manifest, and the manifest covers doc.txt through its SHA-256 digest
  // in base64. The document is thus signed indirectly, and checking it takes both steps.
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<asic:ASiCManifest xmlns:asic=\"http://uri.etsi.org/02918/v1.2.1#\" "
      "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
      "<asic:SigReference URI=\"META-INF/signature.p7s\" "
      "MimeType=\"application/x-pkcs7-signature\"/>"
      "<asic:DataObjectReference URI=\"doc.txt\" MimeType=\"text/plain\">"
      "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>" +
      base64::encode(crypto::sha256(document)) +
      "</ds:DigestValue></asic:DataObjectReference></asic:ASiCManifest>\n";
  const Bytes over_manifest = testing::openssl_cms_sign(pki(), *dir_, "signer", as_bytes(manifest));
  ASSERT_TRUE(openssl_verifies(over_manifest, as_bytes(manifest)));
  // The ASiC-S form: the signature is made directly over the data file, without a manifest between
  // them.
  const Bytes over_document = testing::openssl_cms_sign(pki(), *dir_, "signer", document);
  // A XAdES signature whose data reference has no URI names the only data file.
  const fs::path xades_dir = scratch("xades");
  // The document is placed in this directory as doc.txt, the name that the call below passes on
  // with the directory.
  fs::create_directories(xades_dir);
  ASSERT_TRUE(file::write_all(xades_dir / "doc.txt", document));
  const auto xades = testing::xmlsig::without_reference_uri(
      xades_dir, std::string(as_text(asic::xades_signature_file(*dir_, {{"doc.txt", document}}))),
      "doc.txt", testing::xmlsig::rsa_signer());
  ASSERT_TRUE(xades) << xades.error();
  // The content of the mimetype entry tells ASiC-E from ASiC-S, and the entry comes first in each
  // member list, as the format expects.
  const asic::Member asic_e{"mimetype", to_bytes("application/vnd.etsi.asic-e+zip"), true};
  const asic::Member asic_s{"mimetype", to_bytes("application/vnd.etsi.asic-s+zip"), true};
  const struct {
    std::string name;
    std::vector<asic::Member> members;
    std::optional<Verdict> verdict;  // none: no signature entry
    std::string note;
  } cases[] = {
      {"ASiC-E: CAdES over an ASiCManifest",
       {asic_e,
        {"doc.txt", document},
        {"META-INF/ASiCManifest.xml", to_bytes(manifest)},
        {"META-INF/signature.p7s", over_manifest}},
       std::nullopt,
       "ASiC-E çok-dosyalı / çok-imzalı CAdES konteyneri bu sürümde doğrulanmıyor (ASiCManifest "
       "çözümü gerekli)."},
      {"ASiC-E: XAdES whose reference has no URI",
       {asic_e, {"doc.txt", document}, {"META-INF/signatures.xml", to_bytes(*xades)}},
       Verdict::Gecerli,
       "ASiC konteyner (XAdES imzası); 1 veri dosyasının tümü imzalı."},
      {"ASiC-S over its data file",
       {asic_s, {"doc.txt", document}, {"META-INF/signature.p7s", over_document}},
       Verdict::Gecerli,
       "ASiC-S konteyner; doğrulanan veri dosyası: doc.txt."},
      {"ASiC-S whose data file is in a folder",
       {asic_s, {"docs/doc.txt", document}, {"META-INF/signature.p7s", over_document}},
       Verdict::Gecersiz,
       ""},
  };
  // ZipTool has the archives written by the zip program, so they have the layout of another tool.
  for (const auto& c : cases) {
    const Bytes container = asic::container(*dir_, c.members, asic::Writer::ZipTool);
    const VerifyReport report = verify(container);
    const std::string json = report_json(report).dump();
    // A container of the unsupported kind gives no signature entry at all; the reason stands in
    // the note of the report, and there is no signatures[0] to look at.
    if (!c.verdict) {
      EXPECT_EQ(report.signature_count(), 0u) << c.name << json;
      EXPECT_EQ(report.note, c.note) << c.name << json;
      continue;
    }
    ASSERT_EQ(report.signature_count(), 1u) << c.name << json;
    EXPECT_EQ(report.signatures[0].verdict, *c.verdict) << c.name << json;
    // The signature fits the document's bytes here, and the folder alone makes the container
    // invalid. The reason is on the signature entry and names the path, so the row's own note
    // stays empty.
    if (*c.verdict == Verdict::Gecersiz) {
      EXPECT_EQ(report.signatures[0].sub_indication, SubIndication::FormatFailure) << c.name;
      EXPECT_EQ(report.signatures[0].note,
                "ASiC-S veri dosyası arşivin kökünde değil: docs/doc.txt")
          << c.name;
    } else {
      EXPECT_EQ(report.note, c.note) << c.name << json;
      // `trusted` depends on the anchors in verify(): the CAdES row chains to the first root and
      // the XAdES row to the second.
      EXPECT_TRUE(report.signatures[0].trusted) << c.name << json;
    }
  }
}

}  // namespace
}  // namespace kalvex::verify

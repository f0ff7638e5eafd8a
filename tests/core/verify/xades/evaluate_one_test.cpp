/*
 * Checks how one XAdES signature becomes a report: verdict, sub-indication, Turkish note, signer
 * name and covered files. The fixture tests fill a template, have an external tool sign it with
 * keys of the test PKI, in some cases alter the result, and pass it to evaluate(), which parses
 * the document and judges its first signature against the given anchors and time. The last test
 * goes one level up and feeds XML files to verify_xml, to check the number of entries and the
 * note.
 */
#include "core/verify/xades/evaluate_one.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/verify/c14n/parse.hpp"
#include "core/verify/xades/verify_xml.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tools.hpp"
#include "tests/support/xml_signing.hpp"

namespace kalvex::verify::xades {
namespace {

namespace sig = testing::xmlsig;
using sig::Reference;
using sig::Template;

// std::string does not convert implicitly from a string_view, so constants pass through here on
// their way into string members.
std::string str(std::string_view view) { return std::string(view); }

// The empty URI selects the whole document, which contains the signature itself. The enveloped
// transform takes the signature out before hashing, since a digest stored inside the hashed bytes
// could not match them.
const Reference kEnvelopedRef{"", {str(sig::kEnveloped), str(sig::kExcC14n)}, ""};
// "#sp" must equal the Id given to sig::xades_object as its second argument in the tests below, or
// the Reference would point at nothing.
const Reference kPropertiesRef{"#sp", {str(sig::kExcC14n)}, str(sig::kSignedPropertiesType)};

Bytes pki_file(std::string_view name) { return testing::read_file(testing::verify_pki() / name); }

// Seconds since the Unix epoch. As the default argument of evaluate() it is read anew at each
// call.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An enveloped XAdES signature whose SignedProperties hold `properties`
// (a ds:Object as sig::xades_object writes it).
std::string enveloped(std::string_view method, std::string objects) {
  // Both References sit in one SignedInfo, so the signature value covers the properties as well as
  // the document.
  Template t{
      "sig", str(sig::kExcC14n), str(method), {kPropertiesRef, kEnvelopedRef}, std::move(objects)};
  return "<Doc><Item>kayıt</Item>" + sig::signature_template(t) + "</Doc>";
}

XadesEvaluation evaluate(std::string_view document, const std::vector<Bytes>& anchors,
                         std::int64_t at = now(), std::map<std::string, std::string> files = {}) {
  const auto parsed = c14n::parse(as_bytes(document));
  // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value. The
  // explicit returns keep *parsed and front() from being reached on a failed parse or an empty
  // list.
  EXPECT_TRUE(parsed) << (parsed ? "" : display(parsed.error()));
  if (!parsed) return {};
  const xmldsig::SignedDocument signed_document(*parsed);
  EXPECT_FALSE(signed_document.signatures().empty());
  if (signed_document.signatures().empty()) return {};
  // Stands in for the files beside the signature: a URI missing from the map gives nullopt,
  // meaning that the content was not supplied.
  const xmldsig::ReferenceResolver resolver = [&](std::string_view uri) -> std::optional<Bytes> {
    const auto found = files.find(std::string(uri));
    if (found == files.end()) return std::nullopt;
    return to_bytes(found->second);
  };
  return evaluate_one(signed_document, signed_document.signatures().front(), resolver, anchors, at);
}

class XadesEvaluate : public testing::TempDirTest {
 protected:
  // A signing failure is recorded here and an empty document returned, so the test goes on and its
  // later checks may fail as well; the first failure holds the tool's error.
  std::string signed_with(std::string_view document, const sig::Signer& signer) {
    auto signed_document = sig::sign(dir_, document, signer);
    EXPECT_TRUE(signed_document) << signed_document.error();
    return signed_document.value_or("");
  }

  // Another certificate for the test signer's key, from the intermediate.
  std::filesystem::path issue_for_signer_key(std::string_view name, std::string_view subject,
                                             std::string_view days) {
    // Subject and lifetime are the caller's, while key and issuer stay the same. A signature made
    // with signer.key therefore verifies under the new certificate too, and a test can vary the
    // certificate alone.
    const auto& pki = testing::verify_pki();
    const auto request = dir_ / (std::string(name) + ".csr");
    const auto pem = dir_ / (std::string(name) + ".pem");
    const auto made = testing::run_program(
        testing::openssl(), {"req", "-new", "-key", (pki / "signer.key").string(), "-subj",
                             std::string(subject), "-out", request.string()});
    EXPECT_EQ(made.code, 0) << made.err;
    const auto issued = testing::run_program(
        testing::openssl(),
        {"x509", "-req", "-in", request.string(), "-CA", (pki / "intermediate.pem").string(),
         "-CAkey", (pki / "intermediate.key").string(), "-set_serial", "4242", "-days",
         std::string(days), "-out", pem.string()});
    EXPECT_EQ(issued.code, 0) << issued.err;
    return pem;
  }

  // The object helper is given certificates as DER bytes, while the issuing step above leaves PEM.
  static Bytes der_of_pem(const std::filesystem::path& pem) {
    const auto converted =
        testing::run_program(testing::openssl(), {"x509", "-in", pem.string(), "-outform", "DER"});
    return to_bytes(converted.out);
  }

  // The root is the sole anchor. The intermediate is not among them, so a chain can be built only
  // when KeyInfo carries that certificate.
  const std::vector<Bytes> root_{pki_file("root.der")};
};

// One input with the report expected for it. An empty signer_cn means that no name may be
// reported, which differs from reporting an empty one.
struct Row {
  std::string name, document;
  std::int64_t at;
  Verdict verdict;
  SubIndication sub_indication;
  bool integrity_evaluated;
  std::string note;
  std::optional<std::string> signer_cn;
};

TEST_F(XadesEvaluate, JudgesEachOutcomeByTheVerdictTable) {
  const std::string valid = signed_with(
      enveloped(sig::kRsaSha256, sig::xades_object("sig", "sp", pki_file("signer.der"))),
      sig::rsa_signer());
  // The same signer and content, but with the certificate reference in the older
  // SigningCertificate form and a SHA-512 digest; the verdict has to be the same as for V2.
  const std::string v1 = signed_with(
      enveloped(sig::kRsaSha512,
                sig::xades_object("sig", "sp", pki_file("signer.der"), false, sig::kSha512)),
      sig::rsa_signer());
  // The signer's certificate is its own issuer and is not in root_, so the mathematics holds and
  // the trust does not.
  const std::string self_signed = signed_with(
      enveloped(sig::kRsaSha256, sig::xades_object("sig", "sp", pki_file("ee-anchor.der"))),
      {testing::verify_pki() / "ee-anchor.key", {testing::verify_pki() / "ee-anchor.pem"}});
  // KeyInfo gets the signer's certificate alone. With the root as sole anchor, the link between
  // the two is missing.
  const std::string without_intermediate = signed_with(
      enveloped(sig::kRsaSha256, sig::xades_object("sig", "sp", pki_file("signer.der"))),
      {testing::verify_pki() / "signer.key", {testing::verify_pki() / "signer.pem"}});
  // 14 is the length of "</ds:X509Data>", so the cut includes the closing tag. A row below removes
  // this text to leave KeyInfo without a certificate.
  const std::string key_info = valid.substr(
      valid.find("<ds:X509Data>"), valid.find("</ds:X509Data>") + 14 - valid.find("<ds:X509Data>"));
  // The first "kay" is in the Item text ahead of the signature, so the content changes while
  // SignedInfo and its signature value stay intact.
  std::string changed = valid;
  changed.replace(changed.find("kay"), 3, "KAY");
  // A plain signature without SignedProperties, made with RSA and SHA-1. It shows that the
  // signer's name is still reported when the method is refused.
  Template sha1{"", str(sig::kExcC14n), str(sig::kRsaSha1), {kEnvelopedRef}, ""};
  const std::string unsupported =
      signed_with("<Doc>" + sig::signature_template(sha1) + "</Doc>", sig::rsa_signer());
  const auto one_day = issue_for_signer_key("one-day", "/C=TR/O=Kalvex Test/CN=Test Signer", "1");
  const std::string short_lived =
      signed_with(enveloped(sig::kRsaSha256, sig::xades_object("sig", "sp", der_of_pem(one_day))),
                  {testing::verify_pki() / "signer.key",
                   {one_day, testing::verify_pki() / "intermediate.pem"}});
  // 2 * 24 * 3600 = 172800 seconds ahead, a day past the end of the one-day certificate. Moving
  // the evaluation time avoids waiting or needing an expired key.
  const std::int64_t in_two_days = now() + 2 * 24 * 3600;
  const std::string signer = "Test Signer";
  const std::string reached = "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı.";
  // The rows separate three results: Gecerli needs integrity and a trusted chain, Gecersiz is kept
  // for content that demonstrably changed, and Dogrulanamadi covers what could not be settled. In
  // that last group, integrity_evaluated tells whether the cryptographic checks were completed.
  const Row rows[] = {
      {"valid, SigningCertificateV2, the sub-CA second in KeyInfo", valid, now(), Verdict::Gecerli,
       SubIndication::None, true, reached, signer},
      {"valid, SigningCertificate by SHA-512", v1, now(), Verdict::Gecerli, SubIndication::None,
       true, reached, signer},
      {"expired signer", short_lived, in_two_days, Verdict::Dogrulanamadi,
       SubIndication::OutOfBoundsNoPoe, true,
       "İmza geçerli; sertifika geçerlilik penceresi dışında (imza zamanı damgasız).", signer},
      {"self-signed signer", self_signed, now(), Verdict::Dogrulanamadi,
       SubIndication::NoCertificateChainFound, true,
       "İmza kriptografik olarak geçerli; imzalayanın kök sertifikası güvenilen listede yok.",
       "Kalvex Test Seal"},
      {"the sub-CA left out of KeyInfo", without_intermediate, now(), Verdict::Dogrulanamadi,
       SubIndication::NoCertificateChainFound, true,
       "İmza kriptografik olarak geçerli; imzalayanın kök sertifikası güvenilen listede yok.",
       signer},
      {"changed document", changed, now(), Verdict::Gecersiz, SubIndication::HashFailure, true,
       "Belge imzalandıktan sonra değiştirilmiş (referans özeti uyuşmuyor).", signer},
      {"no certificate in KeyInfo",
       [&] {
         // Works on a copy, because replace() changes the string in place and the other rows need
         // the valid document.
         std::string d = valid;
         return d.replace(d.find(key_info), key_info.size(), "");
       }(),
       now(), Verdict::Dogrulanamadi, SubIndication::None, false,
       "İmza yapısı çözümlenemedi (imzacı sertifikası KeyInfo'da yok).", std::nullopt},
      {"unsupported construction", unsupported, now(), Verdict::Dogrulanamadi, SubIndication::None,
       false,
       "Bu XAdES imzası bu sürümde tam doğrulanamıyor (SignatureMethod: " + str(sig::kRsaSha1) +
           "); imzalayan bilgisi sertifikadan okundu.",
       signer},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SignatureReport report = evaluate(row.document, root_, row.at).report;
    EXPECT_EQ(report.verdict, row.verdict);
    // The indication is derived from the verdict, so the table need not list it and the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(report.indication, indication_of(row.verdict));
    EXPECT_EQ(report.sub_indication, row.sub_indication);
    EXPECT_EQ(report.trusted, row.verdict == Verdict::Gecerli);
    EXPECT_EQ(report.integrity_evaluated, row.integrity_evaluated);
    EXPECT_EQ(report.note, row.note);
    EXPECT_EQ(report.signer_cn, row.signer_cn);
    // The fields from here on do not vary by row. Even the signature without SignedProperties is
    // reported as BB, and revocation stays NotChecked.
    EXPECT_EQ(report.level, SignatureLevel::BB);
    EXPECT_FALSE(report.modified_after_signing);
    EXPECT_FALSE(report.timestamp);
    EXPECT_EQ(report.revocation_status, RevocationStatus::NotChecked);
    EXPECT_EQ(report.serial_masked, "");
    // Without a certificate there is nothing to base a higher class on, so the class must be Ses.
    // Rows with a signer leave it unchecked.
    if (!row.signer_cn) {
      EXPECT_EQ(report.signature_class, SignatureClass::Ses);
    }
  }
}

TEST_F(XadesEvaluate, NamesTheFilesAContainerSignatureCovers) {
  // The files must be in dir_ before signing, because the detached References name them by
  // relative URI. The evaluation gets the same contents again through its map.
  std::ofstream(dir_ / "a.txt") << "first";
  std::ofstream(dir_ / "b.txt") << "second";
  Template t{"sig",
             str(sig::kExcC14n),
             str(sig::kRsaSha256),
             {kPropertiesRef, {"a.txt", {}, ""}, {"b.txt", {}, ""}},
             sig::xades_object("sig", "sp", pki_file("signer.der"))};
  const std::string container =
      signed_with("<asic:XAdESSignatures xmlns:asic=\"http://uri.etsi.org/02918/v1.2.1#\">" +
                      sig::signature_template(t) + "</asic:XAdESSignatures>",
                  sig::rsa_signer());
  // The time is spelled out only because the files argument comes after it.
  const auto evaluation =
      evaluate(container, root_, now(), {{"a.txt", "first"}, {"b.txt", "second"}});
  EXPECT_EQ(evaluation.report.verdict, Verdict::Gecerli);
  EXPECT_EQ(evaluation.report.note,
            "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı. İmza kapsanan dosya: "
            "a.txt, b.txt.");
  // The SignedProperties Reference is verified too but is not content, so it does not appear among
  // the covered files. The order is that of the References.
  EXPECT_EQ(evaluation.covered, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// KeyInfo is not signed: a certificate of the signer's key under another
// name, put there instead, satisfies the signing tool but not the signed
// properties.
TEST_F(XadesEvaluate, BindsTheSignedPropertiesToTheKeyInfoCertificate) {
  const auto& pki = testing::verify_pki();
  const auto other =
      issue_for_signer_key("other-name", "/C=TR/O=Kalvex Test/CN=Someone Else", "30");

  // The signed properties hold the digest of signer.der, while KeyInfo below carries the "Someone
  // Else" certificate for the same key. The signature value fits both certificates; only the
  // digest tells them apart.
  const std::string properties = sig::xades_object("sig", "sp", pki_file("signer.der"));
  const std::string swapped = signed_with(enveloped(sig::kRsaSha256, properties),
                                          {pki / "signer.key", {other, pki / "intermediate.pem"}});
  // Proves that the fixture is sound: references and signature value hold for the tool, so the
  // refusal below can come only from the certificate binding.
  const auto tool = sig::verify(dir_, swapped, {pki / "root.pem"});
  EXPECT_EQ(tool.code, 0) << "the signing tool accepts it: " << tool.err;

  const auto without = properties.substr(0, properties.find("<xades:SigningCertificateV2>")) +
                       properties.substr(properties.find("</xades:SigningCertificateV2>") + 28);
  // Here the reference names the right certificate, but by a SHA-1 digest, which is reported as
  // unsupported and not as a mismatch.
  const std::string by_sha1 = signed_with(
      enveloped(sig::kRsaSha256,
                sig::xades_object("sig", "sp", pki_file("signer.der"), true, sig::kSha1)),
      sig::rsa_signer());
  const struct {
    std::string name, document, note;
  } cases[] = {
      {"another certificate of the key", swapped,
       "İmza yapısı çözümlenemedi (SigningCertificate KeyInfo'daki sertifikayı göstermiyor)."},
      {"no SigningCertificate", signed_with(enveloped(sig::kRsaSha256, without), sig::rsa_signer()),
       "İmza yapısı çözümlenemedi (SigningCertificate yok)."},
      {"a SHA-1 CertDigest", by_sha1,
       "Bu XAdES imzası bu sürümde tam doğrulanamıyor (SigningCertificate DigestMethod: " +
           str(sig::kSha1) + "); imzalayan bilgisi sertifikadan okundu."},
  };
  // A missing or wrong binding leaves open who signed. The result is therefore Dogrulanamadi with
  // integrity not evaluated and no covered files, and not Gecersiz, which would claim a changed
  // document.
  for (const auto& c : cases) {
    const auto evaluation = evaluate(c.document, root_);
    EXPECT_EQ(evaluation.report.verdict, Verdict::Dogrulanamadi) << c.name;
    EXPECT_FALSE(evaluation.report.integrity_evaluated) << c.name;
    EXPECT_EQ(evaluation.report.note, c.note) << c.name;
    EXPECT_TRUE(evaluation.covered.empty()) << c.name;
  }
}

TEST(VerifyXml, GivesOneEntryPerXmlSignatureOrANote) {
  // Leaves ds:Signature open on purpose: a case must append its own end tag, which lets the nested
  // case put a second signature inside the first one's Object.
  const std::string unsigned_signature =
      "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo/>";
  // The cac:Signature element shares the local name but not the namespace, so it must not be
  // counted. The nested case must give 2 entries, the outer signature and the one inside its
  // Object.
  const struct {
    std::string name, file;
    std::size_t count;
    std::optional<std::string> note;
  } cases[] = {
      {"no signature", "<?xml version=\"1.0\"?><doc><cac:Signature xmlns:cac=\"urn:cac\"/></doc>",
       0, "Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı."},
      {"unreadable", "<doc><a></doc>", 0, std::nullopt},
      {"a signature holding a second one",
       unsigned_signature + "<ds:Object>" + unsigned_signature +
           "</ds:Signature></ds:Object></ds:Signature>",
       2, std::nullopt},
  };
  for (const auto& c : cases) {
    const VerifyReport report = verify_xml(as_bytes(c.file), std::nullopt, {}, now());
    EXPECT_EQ(report.signature_count(), c.count) << c.name;
    // A count of 0 without an expected note marks the unreadable file. Only the start of its note
    // is compared, because the rest is the parser's own wording.
    if (c.count == 0 && !c.note) {
      ASSERT_TRUE(report.note) << c.name;
      EXPECT_TRUE(report.note->starts_with("XML okunamadı: XML parse: ")) << *report.note;
    } else {
      EXPECT_EQ(report.note, c.note) << c.name;
    }
  }
}

}  // namespace
}  // namespace kalvex::verify::xades

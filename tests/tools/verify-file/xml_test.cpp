// verify-file on XML signatures, run as a new user would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/json.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/xml_signing.hpp"

namespace kalvex::tools {
namespace {

namespace fs = std::filesystem;
namespace sig = testing::xmlsig;

// Signs XML documents while the test runs, passes them to the built verify-file program and checks
// the verdict, level and note in the JSON it prints. The fixture prepares a roots folder and an
// original in the test's directory; its helpers write each input there and return the path as a
// command-line argument. One table then runs the same signed files with and without the roots or
// the original, so that a change of verdict can be traced to the missing input.
std::string str(std::string_view view) { return std::string(view); }

class VerifyFileXml : public testing::TempDirTest {
 protected:
  // Two roots are installed because the test signs with two signers, one RSA and one P-384, and
  // expects GECERLI from both when this folder is given.
  void SetUp() override {
    const auto& pki = testing::verify_pki();
    fs::create_directories(dir_ / "roots");
    fs::copy_file(pki / "root.pem", dir_ / "roots" / "test-root.crt");
    fs::copy_file(pki / "p384-root.pem", dir_ / "roots" / "p384-root.crt");
    // Plain text despite the .pdf name; the detached signature refers to this file by name, and
    // one case supplies it as the original.
    ASSERT_TRUE(file::write_all(dir_ / "invoice.pdf", to_bytes("the signed original\n")));
  }

  std::string signed_file(std::string_view name, std::string_view document,
                          const sig::Signer& signer) {
    const auto signed_document = sig::sign(dir_, document, signer);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. If
    // signing fails, the failure is recorded and an empty file is written, so a path is still
    // returned.
    EXPECT_TRUE(signed_document) << signed_document.error();
    const auto path = dir_ / name;
    EXPECT_TRUE(file::write_all(path, to_bytes(signed_document.value_or(""))));
    return path.string();
  }

  std::string plain_file(std::string_view name, std::string_view text) {
    const auto path = dir_ / name;
    EXPECT_TRUE(file::write_all(path, to_bytes(text)));
    return path.string();
  }

  std::string roots() const { return (dir_ / "roots").string(); }
};

TEST_F(VerifyFileXml, AnswersSignedUnsignedAndUnreadableXml) {
  const Bytes signer_der = testing::read_file(testing::verify_pki() / "signer.der");
  // An empty URI refers to the document that holds the signature. The enveloped transform takes
  // the signature element out before digesting; otherwise the digest would have to cover its own
  // value.
  const sig::Reference enveloped{"", {str(sig::kEnveloped), str(sig::kExcC14n)}, ""};
  // "#sp" has to match the "sp" id given to xades_object below, or the reference would point at
  // nothing.
  const sig::Reference properties{"#sp", {str(sig::kExcC14n)}, str(sig::kSignedPropertiesType)};
  // The signature is placed inside the Kayitlar root element, after its content, which makes it an
  // enveloped one.
  const std::string xades = signed_file(
      "xades.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kayitlar xml:lang=\"tr\"><Kayit>1</Kayit>" +
          sig::signature_template({"sig", str(sig::kIncC14n), str(sig::kRsaSha256),
                                   {properties, enveloped},
                                   sig::xades_object("sig", "sp", signer_der)}) +
          "</Kayitlar>\n",
      sig::rsa_signer());
  // Here the signature is the whole document, and its one reference names invoice.pdf without
  // transforms, so the content has to come from outside the XML.
  const std::string detached = signed_file(
      "invoice.pdf.xml",
      sig::signature_template(
          {"", str(sig::kExcC14n), str(sig::kEcdsaSha384), {{"invoice.pdf", {}, ""}}, ""}),
      sig::p384_signer());
  const std::string unsigned_xml = plain_file("plain.xml", "<?xml version=\"1.0\"?><a>b</a>");
  // The b element is never closed, so the text is not well-formed XML.
  const std::string unreadable = plain_file("broken.xml", "<a><b></a>");

  // Notes are compared by their beginning only, which leaves the parser's own message after "XML
  // parse: " free to vary. The unreadable file is still an answered case: it exits 0 with a note,
  // unlike a file that cannot be opened.
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string verdict;  // of the one signature; empty: none
    std::string note_start;
  } cases[] = {
      {"enveloped XAdES", {xades, "--extra-roots", roots()}, "GECERLI",
       "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı."},
      {"enveloped XAdES without the user's root", {xades}, "DOGRULANAMADI",
       "İmza kriptografik olarak geçerli; imzalayanın kök"},
      {"detached with its original",
       {detached, "--original", (dir_ / "invoice.pdf").string(), "--extra-roots", roots()},
       "GECERLI", "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı. İmza kapsanan "
                  "dosya: invoice.pdf."},
      {"detached without its original", {detached, "--extra-roots", roots()}, "DOGRULANAMADI",
       "Bu XAdES imzası bu sürümde tam doğrulanamıyor (harici referans içeriği sağlanmadı "
       "(URI=invoice.pdf))"},
      {"XML without a signature", {unsigned_xml}, "",
       "Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı."},
      {"unreadable XML", {unreadable}, "", "XML okunamadı: XML parse: "},
  };
  for (const auto& c : cases) {
    // Adds the case name to every failure message in this pass of the loop.
    SCOPED_TRACE(c.name);
    const auto r = testing::run_program(fs::path(KALVEX_BIN_DIR) / "verify-file", c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto parsed = json::parse_strict(r.out);
    ASSERT_TRUE(parsed) << r.out;
    const auto& report = *parsed;
    if (c.verdict.empty()) {
      EXPECT_EQ(report["signature_count"], 0) << r.out;
      ASSERT_TRUE(report["note"].is_string()) << r.out;
      EXPECT_TRUE(report["note"].get<std::string>().starts_with(c.note_start)) << r.out;
      // Without a signature the note belongs to the report itself, and there is no first entry for
      // the checks below to read.
      continue;
    }
    ASSERT_EQ(report["signature_count"], 1) << r.out;
    const auto& entry = report["signatures"][0];
    EXPECT_EQ(entry["verdict"], c.verdict) << r.out;
    // B-B is expected of every signed case, whatever its verdict, including the detached signature
    // built without a XAdES object.
    EXPECT_EQ(entry["level"], "B-B") << r.out;
    EXPECT_TRUE(entry["note"].get<std::string>().starts_with(c.note_start)) << r.out;
  }
}

}  // namespace
}  // namespace kalvex::tools

/*
 * Feeds whole files to verify_file_with() and compares the resulting reports: CMS files with and
 * without their original, broken CMS, files of other kinds, and the exact JSON of a CAdES and a
 * PDF signature. The suite first issues a signer certificate with a fixed serial; sign() uses it
 * through openssl, and verify() judges the result against the test root at one fixed time.
 * Problems inside a signature are expected on its entry, while files without a signature are
 * expected to explain themselves in the note of the report. The expected Turkish texts are
 * compared literally, so a change of wording in the verifier shows up here.
 */
#include "core/verify/entry/verify_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/time.hpp"
#include "core/verify/report/report_json.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::verify {
namespace {

namespace fs = std::filesystem;

// Inside the validity of the test PKI, which is made afresh for each run.
const std::int64_t kNow = time::unix_seconds(time::system_now()) + 3600;
// Note of a signature that verified without a revocation lookup; it goes together with the verdict
// Gecerli.
constexpr std::string_view kNotChecked =
    "Çevrimdışı doğrulandı; iptal durumu (OCSP/CRL) kontrol edilmedi";

// Wraps DER in CMS armour with 64 base64 characters to a line. 100 bytes become 136 characters and
// so lines of 64, 64 and 8; empty input gives the two armour lines alone.
std::string pem_of(const Bytes& der) {
  const std::string b64 = base64::encode(der);
  std::string text = "-----BEGIN CMS-----\n";
  for (std::size_t i = 0; i < b64.size(); i += 64) text.append(b64.substr(i, 64)).append("\n");
  return text + "-----END CMS-----\n";
}

// Shares one directory and one signer among the tests, since both are made by outside tools and
// the tests just read them.
class VerifyFile : public ::testing::Test {
 protected:
  // The directory comes first, because the signer's files are written into it. The serial is set
  // by hand so that the masked serial in the JSON test is the same in each run.
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-file"));
    fixed_signer_ =
        new std::string(testing::reissued_signer(pki(), *dir_, "fixed", 365, "0x0A1B2C3D4E"));
  }
  static void TearDownTestSuite() {
    delete fixed_signer_;
    delete dir_;
  }

  static const fs::path& pki() { return testing::pki_fixtures(); }
  // The root is the one anchor; the intermediate has to come from the signature itself.
  static std::vector<Bytes> anchors() { return {testing::read_file(pki() / "root.der")}; }
  // Detached unless `extra` holds "-nodetach". The signer is given as the path of its files
  // without an extension.
  static Bytes sign(ByteView data, const std::vector<std::string>& extra = {}) {
    return testing::openssl_cms_sign(pki(), *dir_, *fixed_signer_, data, extra);
  }
  static VerifyReport verify(ByteView file, std::optional<ByteView> original = std::nullopt) {
    return verify_file_with(file, original, anchors(), kNow);
  }

  static inline fs::path* dir_ = nullptr;
  static inline std::string* fixed_signer_ = nullptr;  // serial 0a1b2c3d4e
};

TEST_F(VerifyFile, CadesFilesAttachedDetachedAndMultiSigner) {
  const Bytes content = to_bytes("the original file\n");
  const Bytes other = to_bytes("another file\n");
  const Bytes attached = sign(content, {"-nodetach"});
  const Bytes detached = sign(content);
  const fs::path& p = pki();
  // A second -signer and -inkey pair makes openssl add another SignerInfo over the same content,
  // here with an EC key.
  const Bytes two_signers = sign(content, {"-nodetach", "-signer", (p / "signer-ec.pem").string(),
                                           "-inkey", (p / "signer-ec.key").string()});
  const Bytes custom_type = sign(content, {"-nodetach", "-econtent_type", "1.3.6.1.4.1.55555.9"});
  // Text above the armour is allowed in PEM files, so the reader has to look for the BEGIN line
  // and not expect it at the first byte.
  const Bytes pem_with_header = to_bytes("Subject: a signed file\n\n" + pem_of(attached));
  // Its content puts "%PDF-" within the first bytes of the signature file.
  const Bytes attached_pdf = sign(to_bytes("%PDF-1.7\n%%EOF\n"), {"-nodetach"});

  // `verdicts` and `notes` run in parallel, one element for each expected signature in the order
  // of the report.
  struct Case {
    std::string name;
    Bytes file;
    std::optional<Bytes> original;
    std::vector<Verdict> verdicts;
    std::vector<std::optional<std::string>> notes;
  };
  const std::string detached_note =
      "Bu ayrık bir imza; imzalanan asıl dosyayı da seçin. Dosya seçilince imza doğrulanabilir.";
  const std::string changed = "Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)";
  const Case cases[] = {
      {"attached", attached, std::nullopt, {Verdict::Gecerli}, {std::string(kNotChecked)}},
      {"attached over a PDF",
       attached_pdf,
       std::nullopt,
       {Verdict::Gecerli},
       {std::string(kNotChecked)}},
      {"detached with its original",
       detached,
       content,
       {Verdict::Gecerli},
       {std::string(kNotChecked)}},
      {"detached with another file", detached, other, {Verdict::Gecersiz}, {changed}},
      {"detached without an original",
       detached,
       std::nullopt,
       {Verdict::Dogrulanamadi},
       {detached_note}},
      {"attached given another original: the original counts",
       attached,
       other,
       {Verdict::Gecersiz},
       {changed}},
      {"two signers",
       two_signers,
       std::nullopt,
       {Verdict::Gecerli, Verdict::Gecerli},
       {std::string(kNotChecked), std::string(kNotChecked)}},
      {"own encapsulated content type",
       custom_type,
       std::nullopt,
       {Verdict::Gecerli},
       {std::string(kNotChecked)}},
      {"PEM with a header line above the armour",
       pem_with_header,
       std::nullopt,
       {Verdict::Gecerli},
       {std::string(kNotChecked)}},
  };
  for (const Case& c : cases) {
    const VerifyReport report =
        verify(c.file, c.original ? std::optional<ByteView>(*c.original) : std::nullopt);
    // Must stop the test on a mismatch, since the loop below indexes the signatures by the
    // expected count.
    ASSERT_EQ(report.signature_count(), c.verdicts.size()) << c.name;
    EXPECT_EQ(report.note, std::nullopt) << c.name;
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
      EXPECT_EQ(report.signatures[i].verdict, c.verdicts[i]) << c.name << " #" << i;
      EXPECT_EQ(report.signatures[i].note, c.notes[i]) << c.name << " #" << i;
      EXPECT_EQ(report.signatures[i].level, SignatureLevel::BB) << c.name << " #" << i;
    }
  }
  const VerifyReport two = verify(two_signers);
  ASSERT_EQ(two.signature_count(), 2u);
  // Two different names show that each entry was matched with its own certificate and not twice
  // with the same one.
  EXPECT_NE(two.signatures[0].signer_cn, two.signatures[1].signer_cn);
  const VerifyReport without = verify(detached);
  // Without the original there is no content digest to compare, so the entry must not claim an
  // integrity check and must not name a signer either.
  EXPECT_FALSE(without.signatures[0].integrity_evaluated);
  EXPECT_EQ(without.signatures[0].signer_cn, std::nullopt);
}

TEST_F(VerifyFile, UnreadableCmsGivesOneFormatFailure) {
  // A PKCS#7 file that carries certificates alone. It is well-formed SignedData with no
  // SignerInfo, so it can be read but holds nothing to verify.
  const fs::path degenerate = *dir_ / "degenerate.p7b";
  const auto made = testing::run_tool(
      "openssl", {"crl2pkcs7", "-nocrl", "-certfile", (pki() / "signer.pem").string(), "-outform",
                  "DER", "-out", degenerate.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  // The outer layer is right, with the SignedData OID and the [0] wrapper, but inside is just the
  // version number. Reading therefore fails in SignedData and not before it.
  const Bytes bad_signed_data =
      asn1::sequence({*asn1::oid("1.2.840.113549.1.7.2"),
                      asn1::tlv(asn1::tag::context(0), asn1::sequence({asn1::small_integer(1)}))});
  // Just the start of the note is compared, because the rest may carry the parser's own detail.
  const struct {
    std::string name;
    Bytes file;
    std::string note_start;
  } cases[] = {
      {"no SignerInfo", testing::read_file(degenerate), "İmza (SignerInfo) bulunamadı"},
      {"SignedData that does not read", bad_signed_data, "İmza yapısı okunamadı: SignedData"},
      {"armour whose body is not a CMS", to_bytes("-----BEGIN CMS-----\nAAAA\n-----END CMS-----\n"),
       "İmza yapısı okunamadı: "},
  };
  for (const auto& c : cases) {
    const VerifyReport report = verify(c.file);
    ASSERT_EQ(report.signature_count(), 1u) << c.name;
    const SignatureReport& entry = report.signatures[0];
    EXPECT_EQ(entry.verdict, Verdict::Gecersiz) << c.name;
    EXPECT_EQ(entry.sub_indication, SubIndication::FormatFailure) << c.name;
    EXPECT_FALSE(entry.integrity_evaluated) << c.name;
    // Guards the dereference in the next line, as the note is optional.
    ASSERT_TRUE(entry.note) << c.name;
    EXPECT_TRUE(entry.note->starts_with(c.note_start)) << c.name << ": " << *entry.note;
  }
}

TEST_F(VerifyFile, FilesOfOtherKindsGiveANote) {
  // The empty archive is a bare ZIP end record: 4 signature bytes and 18 zero bytes, 22 in total,
  // the smallest valid archive. The other ZIP case has "%PDF-" near its start and must still be
  // treated as a ZIP. A PDF without signatures is the one row without a note.
  const struct {
    std::string name;
    std::string file;
    std::optional<std::string> note;
  } cases[] = {
      {"three bytes", "abc",
       "Dosya biçimi tanınmadı. İmzalı bir PDF veya CAdES (.p7s/.p7m) dosyası seçin."},
      {"a text file", "Dear reader,\nthis is not signed.\n",
       "Dosya biçimi tanınmadı. İmzalı bir PDF veya CAdES (.p7s/.p7m) dosyası seçin."},
      {"XML without a signature", "<?xml version=\"1.0\"?><doc/>",
       "Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı."},
      {"an empty ZIP archive", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
       "ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok)."},
      {"a ZIP local header and nothing after it", std::string("PK\x03\x04", 4) + "%PDF-1.7",
       "ASiC/ZIP konteyneri okunamadı: ZIP dosyası çok kısa"},
      {"a PDF without signatures", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const VerifyReport report = verify(as_bytes(c.file));
    EXPECT_EQ(report.signature_count(), 0u) << c.name;
    EXPECT_EQ(report.note, c.note) << c.name;
  }
}

// An unreadable CMS must answer false, as must an attached one. PEM has to give the same answer as
// the DER it wraps.
TEST_F(VerifyFile, AsksForTheOriginalOnlyForDetachedCms) {
  const Bytes content = to_bytes("content\n");
  const Bytes detached = sign(content);
  const struct {
    std::string name;
    Bytes file;
    bool needs;
  } cases[] = {
      {"detached DER", detached, true},
      {"detached PEM", to_bytes(pem_of(detached)), true},
      {"attached", sign(content, {"-nodetach"}), false},
      {"unreadable CMS", to_bytes("-----BEGIN CMS-----\nAAAA\n-----END CMS-----\n"), false},
      {"a PDF", to_bytes("%PDF-1.7\n"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(needs_original_file(c.file), c.needs) << c.name;
}

// The report JSON as the page receives it, byte for byte.
TEST_F(VerifyFile, ReportJsonOfACadesAndAPdfFile) {
  // One text serves both files, as they share signer, level and offline check, and the report
  // holds no time or file name. The serial 0a1b2c3d4e has ten digits; the first two and last two
  // stay and six become stars, giving 0a******4e.
  const std::string expected =
      R"({"signature_count":1,"signatures":[{"kind":"Approval","verdict":"GECERLI",)"
      R"("indication":"TOTAL_PASSED","sub_indication":"NONE","level":"B-B","class":"SES",)"
      R"("signer_cn":"Test Signer","issuer_cn":"Kalvex Test Intermediate CA",)"
      R"("serial_masked":"0a******4e","trusted":true,"modified_after_signing":false,)"
      R"("post_sign_revision":"NONE","integrity_evaluated":true,"timestamp":null,)"
      R"("revocation_status":"NOT_CHECKED","note":"Çevrimdışı doğrulandı; iptal durumu )"
      R"((OCSP/CRL) kontrol edilmedi"}],"note":null})";
  EXPECT_EQ(report_json(verify(sign(to_bytes("json\n"), {"-nodetach"}))).dump(), expected);

  const fs::path out = *dir_ / "signed.pdf";
  // Uses the same fixed signer as sign(); any other certificate would change the masked serial.
  const auto signed_pdf = testing::run_program(
      fs::path(KALVEX_BIN_DIR) / "pades-sign",
      {"--in", (testing::pdf_fixtures() / "classic.pdf").string(), "--out", out.string(), "--key",
       *fixed_signer_ + ".key", "--cert", *fixed_signer_ + ".pem", "--chain",
       (pki() / "intermediate.pem").string()});
  ASSERT_EQ(signed_pdf.code, 0) << signed_pdf.err;
  EXPECT_EQ(report_json(verify(testing::read_file(out))).dump(), expected);
}

}  // namespace
}  // namespace kalvex::verify

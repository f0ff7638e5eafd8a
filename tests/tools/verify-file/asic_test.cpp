// verify-file on ASiC containers made by independent tools, run as a new
// user would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/json.hpp"
#include "tests/support/asic_container.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::tools {
namespace {

namespace fs = std::filesystem;
using testing::asic::Member;
using testing::asic::Writer;

// Builds ASiC containers from named members, runs the verify-file program on each and compares its
// JSON report with the expected one. The suite makes its signatures once, and the tests share them
// through static pointers. Most tests are tables: each row goes through container, verify and
// expect_report, with SCOPED_TRACE naming the row that failed. The rows pair sound signatures with
// changed data, names or layouts, so they pin down when a good signature must still not count for
// the container.
constexpr std::string_view kAsicS = "application/vnd.etsi.asic-s+zip";
constexpr std::string_view kAsicE = "application/vnd.etsi.asic-e+zip";

// The content that both CMS signatures cover. Rows that use it under another name, such as
// extra.txt, only need some unsigned data.
const Bytes kText = to_bytes("Sözleşme metni\n");
const Bytes kNotes = to_bytes(std::string(3000, 'n'));
// A PDF stored uncompressed puts "%PDF-" within the container's first bytes.
const Bytes kPdf = to_bytes("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");

// When verdict is none, expect_report checks the note and a count of zero and ignores trusted.
struct Expected {
  std::optional<std::string> verdict;  // of the one signature; none: no signature
  bool trusted = false;
  std::string note;  // the report's note, whole
};

// The signatures need the test PKI and a folder to work in, so they are made in SetUpTestSuite and
// held by pointer. Tests must only read them, since a change would carry over into the next test.
class VerifyFileAsic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-file-asic"));
    const auto& pki = testing::verify_pki();
    fs::create_directories(*dir_ / "roots");
    // This folder is what verify passes as --extra-roots; the rows that expect trusted rely on it.
    fs::copy_file(pki / "root.pem", *dir_ / "roots" / "test-root.crt");
    detached_ = new Bytes(testing::openssl_cms_sign(pki, *dir_, "signer", kText));
    // -nodetach puts kText inside the CMS itself, while detached_ holds the signature without its
    // content.
    attached_ = new Bytes(testing::openssl_cms_sign(pki, *dir_, "signer", kText, {"-nodetach"}));
    // Signs data/notes.txt and doc.pdf.
    xades_ = new Bytes(testing::asic::xades_signature_file(
        *dir_, {{"data/notes.txt", kNotes}, {"doc.pdf", kPdf}}));
  }
  static void TearDownTestSuite() {
    delete xades_;
    delete attached_;
    delete detached_;
    delete dir_;
  }

  static Bytes container(const std::vector<Member>& members, Writer writer) {
    return testing::asic::container(*dir_, members, writer);
  }

  // The report verify-file prints for `file`, trusting the test root.
  static json::Value verify(const Bytes& file, const std::string& ending = ".asice") {
    // Shared by all tests in the process, so no container overwrites an earlier one.
    static int counter = 0;
    const fs::path path = *dir_ / ("container-" + std::to_string(counter++) + ending);
    EXPECT_TRUE(file::write_all(path, file));
    const auto r =
        testing::run_program(fs::path(KALVEX_BIN_DIR) / "verify-file",
                             {path.string(), "--extra-roots", (*dir_ / "roots").string()});
    // Exit code 0 is expected for invalid and unreadable containers too; the outcome is in the
    // report, not in the code.
    EXPECT_EQ(r.code, 0) << r.err;
    const auto parsed = json::parse_strict(r.out);
    EXPECT_TRUE(parsed) << r.out;
    // A failed parse is already recorded above, and the test goes on with an empty value.
    return parsed.value_or(json::Value());
  }

  // The whole report is dumped with each mismatch, so a failed row can be understood without
  // running it again.
  static void expect_report(const json::Value& report, const Expected& expected) {
    EXPECT_EQ(report["note"], expected.note) << report.dump();
    if (!expected.verdict) {
      EXPECT_EQ(report["signature_count"], 0) << report.dump();
      return;
    }
    // ASSERT stops this helper before it reads entry 0 of a list that may be empty. It returns
    // only from the helper; the calling test goes on.
    ASSERT_EQ(report["signature_count"], 1) << report.dump();
    const auto& entry = report["signatures"][0];
    EXPECT_EQ(entry["verdict"], *expected.verdict) << report.dump();
    EXPECT_EQ(entry["trusted"], expected.trusted) << report.dump();
  }

  static inline fs::path* dir_ = nullptr;
  static inline Bytes* detached_ = nullptr;
  static inline Bytes* attached_ = nullptr;
  static inline Bytes* xades_ = nullptr;
};

TEST_F(VerifyFileAsic, AsicSWithADetachedOrAttachedCmsIsVerifiedOverItsDataFile) {
  const std::string note = "ASiC-S konteyner; doğrulanan veri dosyası: sözleşme.txt.";
  // The first three rows change the CMS form or the tool that wrote the archive, and the result
  // must not change. The last puts "Başka metin" beside a CMS that carries kText: checking the
  // carried content would pass, so GECERSIZ shows that the data file is what gets checked.
  const struct {
    std::string name;
    Bytes signature;
    Bytes data;
    Writer writer;
    Expected expected;
  } cases[] = {
      {"detached, zipfile", *detached_, kText, Writer::PythonFile, {"GECERLI", true, note}},
      {"attached, the zip tool", *attached_, kText, Writer::ZipTool, {"GECERLI", true, note}},
      {"detached, with data descriptors",
       *detached_,
       kText,
       Writer::PythonPipe,
       {"GECERLI", true, note}},
      // The data file is the original even when the CMS carries content.
      {"attached over another data file",
       *attached_,
       to_bytes("Başka metin\n"),
       Writer::PythonFile,
       {"GECERSIZ", false, note}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = container({{"mimetype", to_bytes(kAsicS), true},
                                  {"sözleşme.txt", c.data},
                                  {"META-INF/signature.p7s", c.signature}},
                                 c.writer);
    const json::Value report = verify(file);
    expect_report(report, c.expected);
    // An invalid signature is not asked for its signer or integrity flag.
    if (c.expected.verdict == "GECERLI") {
      EXPECT_EQ(report["signatures"][0]["integrity_evaluated"], true);
      EXPECT_EQ(report["signatures"][0]["signer_cn"], "Test Signer");
    }
  }
}

TEST_F(VerifyFileAsic, AsicEWithXadesMustSignEveryDataFile) {
  // The third value asks for an entry stored without compression.
  const Member mimetype{"mimetype", to_bytes(kAsicE), true};
  const Member notes{"data/notes.txt", kNotes};
  const Member pdf{"doc.pdf", kPdf, true};
  const Member signature{"META-INF/signatures.xml", *xades_};
  const std::string all_signed = "ASiC konteyner (XAdES imzası); 2 veri dosyasının tümü imzalı.";
  // names is the full list as the report prints it, joined with a comma and a space.
  const auto unsigned_note = [](std::string names) {
    return "ASiC-E konteynerde İMZASIZ veri dosyası var: " + names +
           ". İmza kriptografik olarak geçerli olabilir ama konteynerin tümü imzalanmamış.";
  };
  // Full coverage is needed for trust: one extra file turns the same sound signature from GECERLI
  // into DOGRULANAMADI. In the last row notes.txt holds kText instead of the signed kNotes, so the
  // signature is GECERSIZ and covers nothing, which is why the untouched doc.pdf is listed as
  // unsigned as well. The meta-inf row shows that the folder name is matched by case, so that
  // entry counts as data.
  const struct {
    std::string name;
    std::vector<Member> members;
    Writer writer;
    Expected expected;
  } cases[] = {
      {"two data files, zipfile",
       {mimetype, notes, pdf, signature},
       Writer::PythonFile,
       {"GECERLI", true, all_signed}},
      {"two data files, the zip tool",
       {mimetype, notes, pdf, signature},
       Writer::ZipTool,
       {"GECERLI", true, all_signed}},
      {"two data files, with data descriptors",
       {mimetype, signature, pdf, notes},
       Writer::PythonPipe,
       {"GECERLI", true, all_signed}},
      {"a manifest and a directory entry are not data",
       {mimetype,
        {"data/", {}},
        notes,
        pdf,
        {"META-INF/manifest.xml", to_bytes("<m/>")},
        signature},
       Writer::PythonFile,
       {"GECERLI", true, all_signed}},
      {"a CAdES file beside it is ignored",
       {mimetype, notes, pdf, signature, {"META-INF/signature.p7s", *detached_}},
       Writer::PythonFile,
       {"GECERLI", true, all_signed}},
      {"an extra unsigned data file",
       {mimetype, notes, pdf, {"extra.txt", kText}, signature},
       Writer::PythonFile,
       {"DOGRULANAMADI", false, unsigned_note("extra.txt")}},
      // An extractor writes it outside its folder, or over doc.pdf.
      {"a parent name",
       {mimetype, notes, pdf, {"../doc.pdf", kPdf}, signature},
       Writer::PythonFile,
       {std::nullopt, false,
        "ASiC/ZIP konteyneri okunamadı: güvenli olmayan ZIP girdi adı: ../doc.pdf"}},
      {"a lower-case meta-inf entry",
       {mimetype, notes, pdf, signature, {"meta-inf/signatures.xml", *xades_}},
       Writer::PythonFile,
       {"DOGRULANAMADI", false, unsigned_note("meta-inf/signatures.xml")}},
      // A reference that names no data file leaves the signature unverified.
      {"a signed file missing",
       {mimetype, pdf, signature},
       Writer::PythonFile,
       {"DOGRULANAMADI", false, unsigned_note("doc.pdf")}},
      {"a changed data file",
       {mimetype, {"data/notes.txt", kText}, pdf, signature},
       Writer::PythonFile,
       {"GECERSIZ", false, unsigned_note("data/notes.txt, doc.pdf")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_report(verify(container(c.members, c.writer)), c.expected);
  }
}

// Sound signatures in layouts that are not verified: the layout's note and
// no signature entry.
TEST_F(VerifyFileAsic, OtherLayoutsAreNotesHoweverGoodTheirSignatures) {
  const Member mimetype{"mimetype", to_bytes(kAsicE), true};
  const Member text{"sözleşme.txt", kText};
  const Member cades{"META-INF/signature.p7s", *detached_};
  const Member xades{"META-INF/signatures.xml", *xades_};
  const std::string cades_note =
      "ASiC-E çok-dosyalı / çok-imzalı CAdES konteyneri bu sürümde doğrulanmıyor (ASiCManifest "
      "çözümü gerekli).";
  // Each row breaks one condition of the supported layouts: a single signature file, a single data
  // file for CAdES, at least one data file, and the folder spelled META-INF. The mimetype entry
  // does not count as data, so the row with only a XAdES file reports that none was found.
  const struct {
    std::string name;
    std::vector<Member> members;
    std::string note;
  } cases[] = {
      {"one CAdES signature, two data files",
       {mimetype, text, {"ek.txt", kText}, cades},
       cades_note},
      {"two CAdES signatures, one data file",
       {mimetype, text, cades, {"META-INF/signature2.p7s", *detached_}},
       cades_note},
      {"two XAdES signature files",
       {mimetype,
        {"data/notes.txt", kNotes},
        {"doc.pdf", kPdf},
        xades,
        {"META-INF/signatures2.xml", *xades_}},
       "ASiC birden çok imza dosyalı XAdES konteyneri bu sürümde doğrulanmıyor."},
      {"a XAdES signature file and no data",
       {mimetype, xades},
       "ASiC konteynerinde veri objesi bulunamadı."},
      {"the signature in a lower-case folder",
       {mimetype, text, {"meta-inf/signature.p7s", *detached_}},
       "ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no verdict expected, a report that listed any signature here would fail on its count.
    expect_report(verify(container(c.members, Writer::PythonFile)), {std::nullopt, false, c.note});
  }
}

// "%PDF-" of a stored data file lies near the start of the archive; the
// file is still read as the container it is.
TEST_F(VerifyFileAsic, AContainerHoldingAStoredPdfIsNotReadAsAPdf) {
  // doc.pdf comes straight after mimetype and is stored, which keeps its header readable near the
  // front of the archive.
  const Bytes file = container({{"mimetype", to_bytes(kAsicE), true},
                                {"doc.pdf", kPdf, true},
                                {"data/notes.txt", kNotes},
                                {"META-INF/signatures.xml", *xades_}},
                               Writer::PythonFile);
  // Checks the premise first: if the marker were not in the first 1024 bytes, the rest would pass
  // without testing anything.
  ASSERT_NE(as_text(file).substr(0, 1024).find("%PDF-"), std::string_view::npos);
  const json::Value report = verify(file);
  expect_report(report,
                {"GECERLI", true, "ASiC konteyner (XAdES imzası); 2 veri dosyasının tümü imzalı."});
  // The signature's own note lists data/notes.txt first, although the archive holds doc.pdf before
  // it.
  EXPECT_EQ(report["signatures"][0]["note"],
            "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı. İmza kapsanan dosya: "
            "data/notes.txt, doc.pdf.");
}

// A PDF reader finds its trailer from the end of the file, so a comment
// that holds one, or a name ending in ".pdf", makes the same bytes another
// document there; an unzip tool that normalises names writes a META-INF
// entry with ".." over the signed file.
TEST_F(VerifyFileAsic, AContainerThatOpensAsSomethingElseIsNotVerified) {
  const std::vector<Member> members = {{"mimetype", to_bytes(kAsicS), true},
                                       {"sözleşme.txt", kText},
                                       {"META-INF/signature.p7s", *detached_}};
  const Bytes good = container(members, Writer::PythonFile);
  // A ZIP file ends with a two-byte little-endian comment length and then the comment. good has no
  // comment, so its last two bytes are that length: the 40 characters of the mimetype form are
  // written as 0x28 0x00 and then appended. The signed members stay as they were.
  const auto commented = [&](std::string_view comment) {
    Bytes copy = good;
    copy[copy.size() - 2] = static_cast<std::uint8_t>(comment.size());
    copy[copy.size() - 1] = static_cast<std::uint8_t>(comment.size() >> 8);
    copy.insert(copy.end(), comment.begin(), comment.end());
    return copy;
  };
  // The original entry stays in place and a second one is added whose name leads back to it once
  // the ".." is resolved.
  std::vector<Member> overwriting = members;
  overwriting.push_back({"META-INF/../sözleşme.txt", to_bytes("Başka metin\n")});
  const std::string signed_note = "ASiC-S konteyner; doğrulanan veri dosyası: sözleşme.txt.";
  const std::string ambiguous =
      "Dosya belirsiz: ZIP konteyneri bir PDF okuyucuda başka bir belge olarak açılabilir (ZIP "
      "açıklaması veya .pdf uzantısı); doğrulanmadı.";
  // Only a comment that is exactly the mimetype form is accepted; the same text with "%%EOF" after
  // it is ambiguous. The row named as a PDF uses the unchanged good bytes, so its name alone
  // decides, and the upper-case ending must count like ".pdf".
  const struct {
    std::string name;
    Bytes file;
    std::string ending;
    Expected expected;
  } cases[] = {
      {"the container comment form",
       commented("mimetype=application/vnd.etsi.asic-s+zip"),
       ".asics",
       {"GECERLI", true, signed_note}},
      {"a cross-reference section in the comment",
       commented("\nxref\n0 1\n0000000000 65535 f \ntrailer\n<</Size 1/Root 1 0 R>>\nstartxref\n"
                 "0\n%%EOF\n"),
       ".asics",
       {std::nullopt, false, ambiguous}},
      {"the form followed by more",
       commented("mimetype=application/vnd.etsi.asic-s+zip\n%%EOF"),
       ".asics",
       {std::nullopt, false, ambiguous}},
      {"named as a PDF", good, ".PDF", {std::nullopt, false, ambiguous}},
      {"a META-INF entry that climbs out",
       container(overwriting, Writer::PythonFile),
       ".asics",
       {std::nullopt, false,
        "ASiC/ZIP konteyneri okunamadı: güvenli olmayan ZIP girdi adı: "
        "META-INF/../sözleşme.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_report(verify(c.file, c.ending), c.expected);
  }
}

// An archive that fails a check is not opened at all, however good its
// signature: one row per kind of damage a real container can carry.
TEST_F(VerifyFileAsic, ADamagedArchiveIsNotVerified) {
  const Bytes good = container({{"mimetype", to_bytes(kAsicS), true},
                                {"doc.pdf", kPdf, true},
                                {"META-INF/signature.p7s", *detached_}},
                               Writer::PythonFile);
  // Overwrites the first match in place, so both texts must have the same length or the bytes
  // after it would be damaged too. A text that is not found fails the test instead of quietly
  // checking an unchanged archive.
  const auto changed = [&](std::string_view from, std::string_view to) {
    Bytes copy = good;
    const auto at = as_text(copy).find(from);
    EXPECT_NE(at, std::string_view::npos) << from;
    if (at != std::string_view::npos) std::ranges::copy(to, copy.begin() + at);
    return copy;
  };
  const std::string prefix = "ASiC/ZIP konteyneri okunamadı: ";
  // The first "doc.pdf" in the file is in the local header, ahead of the central directory, so
  // changing it makes the two disagree. The PDF is stored, so "1 0 obj" can be found and changed
  // in its raw bytes while the recorded CRC-32 stays. Without a comment the end record is 22 bytes
  // long, so cutting 30 removes it whole and 8 bytes before it.
  const struct {
    std::string name;
    Bytes file;
    std::string note;
  } cases[] = {
      {"a stored byte changed", changed("1 0 obj", "2 0 obj"),
       prefix + "CRC-32 uyuşmuyor: doc.pdf"},
      {"cut before its end record", Bytes(good.begin(), good.end() - 30),
       prefix + "ZIP central directory (EOCD) bulunamadı"},
      {"another name in the local header", changed("doc.pdf", "doc.pdg"),
       prefix + "local file header central directory ile uyuşmuyor: doc.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_report(verify(c.file), {std::nullopt, false, c.note});
  }
}

}  // namespace
}  // namespace kalvex::tools

// The verify commands through the real dispatcher, as a new user would call
// them: the dialogs answered from a file, the user's test root installed in
// the data directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "base/file.hpp"
#include "tests/support/asic_container.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_tree.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Expected wherever a detached signature is checked without its original, for a single document
// and in a folder alike.
constexpr std::string_view kDetachedNote =
    "Bu ayrık bir imza; imzalanan asıl dosyayı da seçin. Dosya seçilince imza doğrulanabilir.";

using ipc::call;

// Each test has its own temporary directory, which holds the trusted root, the dialog answers and
// the files to verify.
class KalvexIpcVerify : public TempDirTest {
 protected:
  void SetUp() override {
    const fs::path roots = dir_ / ".kalvex-qes" / "trusted-roots";
    fs::create_directories(roots);
    // The root is put in place before the tool runs, so that signatures made with the fixture
    // signer can come out as GECERLI.
    fs::copy_file(pki_fixtures() / "root.pem", roots / "test-root.crt");
  }

  // OpenSSL leaves the content out of a CMS signature unless told otherwise, so the verifier needs
  // the original file as well.
  Bytes detached(ByteView content) {
    return openssl_cms_sign(pki_fixtures(), dir_, "signer", content);
  }
  Bytes attached(ByteView content) {
    // With -nodetach the signed content travels inside the signature and no original is needed.
    return openssl_cms_sign(pki_fixtures(), dir_, "signer", content, {"-nodetach"});
  }

  // Each line answers one dialog, in the order in which they open; "cancel" stands for a dialog
  // closed without a choice.
  void answers(const std::string& lines) {
    ASSERT_TRUE(file::write_all(dir_ / "dialog-answers", as_bytes(lines)));
  }

  std::vector<Json> replies(const std::vector<Json>& calls) { return ipc::replies(temp_, calls); }

  // A file of `size` bytes that takes no room on disk.
  void sparse_file(const fs::path& path, std::uintmax_t size) {
    // Extending an empty file leaves a hole, which counts towards the file size without being
    // written out.
    ASSERT_TRUE(file::write_all(path, {}));
    fs::resize_file(path, size);
  }
};

std::string verdict_of(const Json& report, std::size_t i = 0) {
  return report["signatures"][i]["verdict"].get<std::string>();
}

TEST_F(KalvexIpcVerify, VerifyDocumentAsksForTheFileAndTheOriginalOfADetachedSignature) {
  const Bytes letter = to_bytes("a signed letter\n");
  ASSERT_TRUE(file::write_all(dir_ / "letter.txt", letter));
  ASSERT_TRUE(file::write_all(dir_ / "letter.txt.p7s", detached(letter)));
  const std::string p7s = (dir_ / "letter.txt.p7s").string();
  // The first call takes "cancel". The second takes the signature and cancels the question for the
  // original. The third takes the signature and letter.txt. The fourth gets both paths as
  // arguments, so no line is left for it and no dialog may open.
  answers("cancel\n" + p7s + "\ncancel\n" + p7s + "\n" + (dir_ / "letter.txt").string() + "\n");

  const auto lines = replies(
      {call("verify_document"), call("verify_document"), call("verify_document"),
       call("verify_document", {{"path", p7s}, {"originalPath", (dir_ / "letter.txt").string()}})});
  ASSERT_EQ(lines.size(), 4u);
  // Closing the first dialog is no error: the answer is null.
  EXPECT_EQ(lines[0], Json({{"ok", nullptr}}));

  const Json& without = lines[1]["ok"];
  EXPECT_EQ(without["path"], p7s);
  EXPECT_EQ(without["file_name"], "letter.txt.p7s");
  // Giving up on the original still yields a report, but the signature counts as not verifiable
  // and the note says what to select.
  EXPECT_EQ(verdict_of(without["report"]), "DOGRULANAMADI") << without;
  EXPECT_EQ(without["report"]["signatures"][0]["note"], kDetachedNote);

  // The original chosen in a dialog and the one passed as an argument must lead to the same
  // verdict.
  for (const Json& with : {lines[2]["ok"], lines[3]["ok"]}) {
    ASSERT_EQ(with["report"]["signature_count"], 1u) << with;
    EXPECT_EQ(verdict_of(with["report"]), "GECERLI") << with;
  }
}

// Only a regular file of at most 256 MiB is read; a FIFO does not hang.
TEST_F(KalvexIpcVerify, VerifyDocumentRefusesWhatItCannotRead) {
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the tool.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.pdf").c_str(), 0600), 0);
  // 257 shifted by 20 is 257 MiB, one MiB over the limit.
  sparse_file(dir_ / "big.pdf", (std::uintmax_t{257} << 20));
  ASSERT_TRUE(file::write_all(dir_ / "letter.txt.p7s", detached(to_bytes("x"))));
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {{{"path", (dir_ / "yok.pdf").string()}},
       "Dosya bulunamadı. Taşınmış veya silinmiş olabilir."},
      {{{"path", (dir_ / "pipe.pdf").string()}}, "Dosya okunamadı. Lütfen tekrar deneyin."},
      {{{"path", dir_.string()}}, "Dosya okunamadı. Lütfen tekrar deneyin."},
      {{{"path", (dir_ / "big.pdf").string()}},
       "Dosya çok büyük. En fazla 256 MB boyutunda dosyalar doğrulanabilir."},
      {{{"path", (dir_ / "letter.txt.p7s").string()}, {"originalPath", (dir_ / "yok").string()}},
       "Dosya bulunamadı. Taşınmış veya silinmiş olabilir."},
  };
  std::vector<Json> calls;
  // All calls go into one run, so a refusal must also leave the tool able to answer the next call.
  // Replies are matched to the cases by position.
  for (const auto& c : cases) calls.push_back(call("verify_document", c.args));
  const auto lines = replies(calls);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], Json({{"err", cases[i].error}})) << cases[i].args;
  }
}

TEST_F(KalvexIpcVerify, VerifyFolderTakesOneLevelOfSignedFiles) {
  const fs::path folder = dir_ / "belgeler";
  fs::create_directories(folder / "alt");
  const Bytes pdf = to_bytes(one_page_pdf());
  const Bytes letter = to_bytes("a signed letter\n");
  const auto write = [&](const std::string& name, ByteView bytes) {
    ASSERT_TRUE(file::write_all(folder / name, bytes));
  };
  // Detached over doc.pdf: doc.pdf gets no entry of its own.
  write("doc.pdf", pdf);
  write("doc.pdf.p7s", detached(pdf));
  // Attached: att.pdf keeps its own entry.
  write("att.pdf", pdf);
  write("att.pdf.p7s", attached(letter));
  // Detached with the ".p7" ending, paired by it; a lone one without its original.
  write("mektup", letter);
  write("mektup.P7", detached(letter));
  write("yalniz.xml.p7s", detached(letter));
  write("IMZASIZ.PDF", pdf);
  // This one lies a level deeper and must not show up in the result.
  write("alt/ic.pdf", pdf);
  // These bytes are not valid UTF-8, so the name could not be put into JSON as it stands; the file
  // gets no entry.
  write("\xFF\xFE.pdf", pdf);
  write("notlar.txt", letter);
  // The FIFO is left out altogether, unlike the oversized file below, which keeps an entry with a
  // note.
  ASSERT_EQ(::mkfifo((folder / "boru.pdf").c_str(), 0600), 0);
  sparse_file(folder / "buyuk.pdf", (std::uintmax_t{257} << 20));
  // Two signers, one unknown: the entry's note is the failing one's.
  const fs::path stranger = self_signed_der(dir_, "stranger", "/CN=Stranger");
  // The certificate is turned into PEM under the name stranger.pem, the same form as the fixture's
  // signer.pem.
  ASSERT_EQ(run_tool("openssl", {"x509", "-inform", "DER", "-in", stranger.string(), "-out",
                                 (dir_ / "stranger.pem").string()})
                .code,
            0);
  // The extra -signer and -inkey add a second signature by the known signer to that of the
  // stranger, both over the same embedded letter.
  write("iki.p7m",
        openssl_cms_sign(pki_fixtures(), dir_, (dir_ / "stranger").string(), letter,
                         {"-nodetach", "-signer", (pki_fixtures() / "signer.pem").string(),
                          "-inkey", (pki_fixtures() / "signer.key").string()}));
  // One answer is enough, as just the second call comes without a directory.
  answers("cancel\n");

  const auto lines =
      replies({call("verify_folder", {{"dir", folder.string()}}), call("verify_folder"),
               call("verify_folder", {{"dir", (dir_ / "yok").string()}})});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], Json({{"ok", nullptr}}));
  EXPECT_EQ(lines[2], Json({{"err", "Klasör okunamadı. İzinleri kontrol edin."}}));

  const Json& result = lines[0]["ok"];
  EXPECT_EQ(result["dir_name"], "belgeler");
  // The list keeps the order of the entries for the comparison, and the map finds them by name
  // afterwards.
  std::vector<std::string> names;
  std::map<std::string, Json> by_name;
  for (const Json& entry : result["entries"]) {
    names.push_back(entry["file_name"]);
    by_name[entry["file_name"]] = entry;
  }
  // Names are in byte order, so capitals come before small letters. Missing besides the paired
  // originals are the text file, the FIFO, the nested PDF and the name that is not UTF-8.
  EXPECT_EQ(names,
            (std::vector<std::string>{"IMZASIZ.PDF", "att.pdf", "att.pdf.p7s", "buyuk.pdf",
                                      "doc.pdf.p7s", "iki.p7m", "mektup.P7", "yalniz.xml.p7s"}));
  // YOK goes with a count of 0. In iki.p7m one failing signature of two is enough to make the
  // whole entry DOGRULANAMADI.
  const struct {
    std::string name;
    std::string verdict;
    std::size_t count;
  } expected[] = {
      {"IMZASIZ.PDF", "YOK", 0},     {"att.pdf", "YOK", 0},
      {"att.pdf.p7s", "GECERLI", 1}, {"buyuk.pdf", "YOK", 0},
      {"doc.pdf.p7s", "GECERLI", 1}, {"iki.p7m", "DOGRULANAMADI", 2},
      {"mektup.P7", "GECERLI", 1},   {"yalniz.xml.p7s", "DOGRULANAMADI", 1},
  };
  for (const auto& e : expected) {
    const Json& entry = by_name[e.name];
    EXPECT_EQ(entry["verdict"], e.verdict) << entry;
    EXPECT_EQ(entry["signature_count"], e.count) << entry;
    EXPECT_EQ(entry["report"]["signature_count"], e.count) << entry;
  }
  // In a folder the oversized file gets the general read note, not the message about the limit
  // that verify_document gives.
  EXPECT_EQ(by_name["buyuk.pdf"]["note"], "Dosya okunamadı.");
  EXPECT_EQ(by_name["buyuk.pdf"]["report"]["note"], "Dosya okunamadı.");
  EXPECT_EQ(by_name["yalniz.xml.p7s"]["note"], kDetachedNote);
  EXPECT_EQ(by_name["att.pdf.p7s"]["note"],
            by_name["att.pdf.p7s"]["report"]["signatures"][0]["note"]);
  // The entry's note is the first failing signature's, wherever the set of
  // signers put it.
  const Json& two = by_name["iki.p7m"];
  ASSERT_EQ(two["report"]["signatures"].size(), 2u) << two;
  const Json& signatures = two["report"]["signatures"];
  const Json& failing = signatures[0]["verdict"] == "DOGRULANAMADI" ? signatures[0] : signatures[1];
  // The verdicts must differ, so exactly one signature is the failing one and the choice above is
  // clear.
  EXPECT_NE(signatures[0]["verdict"], signatures[1]["verdict"]) << two;
  // Two null notes would also compare equal, so the note is first shown to be text.
  EXPECT_TRUE(two["note"].is_string()) << two;
  EXPECT_EQ(two["note"], failing["note"]);
}

// Containers take their place among the other files: each is one entry, its
// layout or its damage in the entry's note.
TEST_F(KalvexIpcVerify, VerifyFolderVerifiesAsicContainersBesideOtherFiles) {
  using asic::Member;
  // This second root joins test-root.crt under its own name, so both are trusted in this test.
  fs::copy_file(verify_pki() / "root.pem", dir_ / ".kalvex-qes" / "trusted-roots" / "verify.crt");
  const fs::path folder = dir_ / "kutu";
  fs::create_directories(folder);
  // The last value asks for the member to be stored without compression. The same ASiC-E type is
  // used even in tek.asics, which is still reported as ASiC-S.
  const Member mimetype{"mimetype", to_bytes("application/vnd.etsi.asic-e+zip"), true};
  const Member letter{"mektup.txt", to_bytes("a signed letter\n")};
  const Member table{"veri/tablo.csv", to_bytes("a;b\n1;2\n")};
  // The CAdES signature covers the letter alone, whereas the XAdES one below covers the letter and
  // the table.
  const Member cades{"META-INF/signature.p7s", detached(letter.data)};
  const Member xades{"META-INF/signatures.xml", asic::xades_signature_file(dir_, {letter, table})};
  const auto write = [&](const std::string& name, const std::vector<Member>& members) {
    ASSERT_TRUE(
        file::write_all(folder / name, asic::container(dir_, members, asic::Writer::PythonFile)));
  };
  write("tek.asics", {mimetype, letter, cades});
  write("iki.ASICE", {mimetype, letter, table, xades});
  // ek.txt is added to the container but not to the signature, so the signature itself may hold
  // while the container as a whole does not.
  write("eksik.sce", {mimetype, letter, table, {"ek.txt", to_bytes("ek")}, xades});
  // A second data file beside a CAdES signature makes this a layout that is reported as
  // unsupported, with no signature counted.
  write("cok.scs", {mimetype, letter, table, cades});
  Bytes damaged = asic::container(dir_, {mimetype, {"a.txt", to_bytes("abc"), true}, cades},
                                  asic::Writer::PythonFile);
  // a.txt is stored uncompressed, so its text can be found in the archive bytes. Changing "abc" to
  // "xbc" leaves the recorded CRC-32 as it was, and the two no longer agree.
  damaged[as_text(damaged).find("abc")] = 'x';
  ASSERT_TRUE(file::write_all(folder / "bozuk.asice", damaged));
  // The members are those of tek.asics, but the ending is .zip, so the file gets no entry.
  write("arsiv.zip", {mimetype, letter, cades});
  ASSERT_TRUE(file::write_all(folder / "imzasiz.pdf", to_bytes(one_page_pdf())));

  const auto lines = replies({call("verify_folder", {{"dir", folder.string()}})});
  ASSERT_EQ(lines.size(), 1u);
  const struct {
    std::string name;
    std::string verdict;
    std::size_t count;
    // The note is JSON and not a string because the unsigned PDF has null there.
    Json note;
  } expected[] = {
      {"bozuk.asice", "YOK", 0, "ASiC/ZIP konteyneri okunamadı: CRC-32 uyuşmuyor: a.txt"},
      {"cok.scs", "YOK", 0,
       "ASiC-E çok-dosyalı / çok-imzalı CAdES konteyneri bu sürümde doğrulanmıyor (ASiCManifest "
       "çözümü gerekli)."},
      {"eksik.sce", "DOGRULANAMADI", 1,
       "ASiC-E konteynerde İMZASIZ veri dosyası var: ek.txt. İmza kriptografik olarak geçerli "
       "olabilir ama konteynerin tümü imzalanmamış."},
      {"iki.ASICE", "GECERLI", 1, "ASiC konteyner (XAdES imzası); 2 veri dosyasının tümü imzalı."},
      {"imzasiz.pdf", "YOK", 0, nullptr},
      {"tek.asics", "GECERLI", 1, "ASiC-S konteyner; doğrulanan veri dosyası: mektup.txt."},
  };
  const Json& entries = lines[0]["ok"]["entries"];
  // The size is asserted before indexing, and it also shows that arsiv.zip was passed over. The
  // expected rows must stay in the order of the file names.
  ASSERT_EQ(entries.size(), std::size(expected)) << entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entries[i]["file_name"], expected[i].name);
    EXPECT_EQ(entries[i]["verdict"], expected[i].verdict) << entries[i];
    EXPECT_EQ(entries[i]["signature_count"], expected[i].count) << entries[i];
    EXPECT_EQ(entries[i]["note"], expected[i].note) << entries[i];
  }
}

}  // namespace
}  // namespace kalvex::testing

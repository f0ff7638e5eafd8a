/*
 * Runs the verify commands on real files in a temporary directory and checks the dialogs they
 * open, the entries they list and the notes they give. Signatures are made on the spot by
 * openssl_cms_sign, so a case can choose which bytes are signed. RecordedDialogs stands in for the
 * user: its callable records a dialog with its closed text and hands back the next queued answer.
 * A command given its path as an argument needs no queued answer, so those tests leave the queue
 * empty.
 */
#include <gtest/gtest.h>

#include "app/commands/verify/read_calm.hpp"
#include "app/commands/verify/verify_document.hpp"
#include "app/commands/verify/verify_folder.hpp"
#include "base/file.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::verify {
namespace {

namespace fs = std::filesystem;

// A path that ends in a real name gives that name; "/" and "/a/.." come back whole. The byte FF
// cannot occur in UTF-8, so the name shows U+FFFD (EF BF BD) in its place.
TEST(DisplayName, IsTheLastComponentOrTheWholePath) {
  const struct {
    std::string path, name;
  } cases[] = {
      {"/a/b/belge.pdf", "belge.pdf"},
      {"/", "/"},
      {"/a/..", "/a/.."},
      {"/a/\xFF.pdf", "\xEF\xBF\xBD.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_name(c.path), c.name) << c.path;
}

// The dialogs the commands ask for, answered in turn.
struct RecordedDialogs {
  // Taken from the front, one for each dialog shown. Queue at least as many as the command will
  // ask for, because ask() reads the front without looking whether one is left.
  std::vector<PathAnswer> answers;
  std::vector<shell::FileDialog> shown;
  std::vector<std::string> closed_texts;

  // The callable holds a pointer to this object, so the object must outlive the command that is
  // given it.
  AskPath ask() {
    return [this](shell::FileDialog dialog, std::string_view closed_text) {
      shown.push_back(std::move(dialog));
      closed_texts.emplace_back(closed_text);
      PathAnswer next = answers.front();
      answers.erase(answers.begin());
      return next;
    };
  }
};

class VerifyCommands : public testing::TempDirTest {};

// The first answer is a detached signature, which makes the command ask again, this time for the
// signed original. The second answer is an error, and the command returns that text unchanged
// instead of a report.
TEST_F(VerifyCommands, DocumentDialogsOfferTheSignedKindsAndThenAnyOriginal) {
  const Bytes letter = to_bytes("a signed letter\n");
  ASSERT_TRUE(
      file::write_all(dir_ / "letter.txt.p7s",
                      testing::openssl_cms_sign(testing::pki_fixtures(), dir_, "signer", letter)));
  RecordedDialogs dialogs;
  dialogs.answers = {std::optional(dir_ / "letter.txt.p7s"),
                     std::unexpected(std::string("kapandı"))};
  EXPECT_EQ(verify_document(dialogs.ask(), std::nullopt, std::nullopt),
            std::unexpected(std::string("kapandı")));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  const shell::FileDialog& document = dialogs.shown[0];
  EXPECT_EQ(document.kind, shell::DialogKind::OpenFile);
  EXPECT_EQ(document.title, "Doğrulanacak belgeyi seçin");
  ASSERT_EQ(document.filters.size(), 1u);
  EXPECT_EQ(document.filters[0].name, "İmzalı belge (PDF, CAdES, XAdES, ASiC)");
  // Compared as a whole and in order, so a pattern added, dropped or moved in the command must be
  // changed here too. Upper-case forms are listed for some of the extensions and not for others.
  EXPECT_EQ(document.filters[0].patterns,
            (std::vector<std::string>{"*.pdf", "*.PDF", "*.p7s", "*.p7m", "*.p7", "*.P7S", "*.P7M",
                                      "*.xml", "*.XML", "*.asice", "*.asics", "*.ASICE", "*.ASICS",
                                      "*.scs", "*.sce"}));
  EXPECT_EQ(dialogs.shown[1].title, "İmzalanan asıl dosyayı seçin");
  // The original of a detached signature can be a file of any kind, so this dialog filters
  // nothing.
  EXPECT_TRUE(dialogs.shown[1].filters.empty());
  EXPECT_EQ(dialogs.closed_texts,
            (std::vector<std::string>{"Dosya seçme penceresi beklenmedik şekilde kapandı",
                                      "Dosya seçme penceresi beklenmedik şekilde kapandı"}));
}

TEST_F(VerifyCommands, FolderDialogHasItsTitleAndItsClosedText) {
  RecordedDialogs dialogs;
  dialogs.answers = {std::unexpected(std::string("kapandı"))};
  EXPECT_EQ(verify_folder(dialogs.ask(), std::nullopt), std::unexpected(std::string("kapandı")));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, shell::DialogKind::OpenFolder);
  EXPECT_EQ(dialogs.shown[0].title, "Doğrulanacak klasörü seçin");
  EXPECT_EQ(dialogs.closed_texts,
            (std::vector<std::string>{"Klasör seçme penceresi beklenmedik şekilde kapandı"}));
}

// A file beside a detached .p7s is that signature's original, with no entry
// of its own, only when the signature signs its bytes.
TEST_F(VerifyCommands, AFolderListsAFileBesideASignatureOfOtherBytes) {
  const Bytes pdf = testing::read_file(testing::pdf_fixtures() / "classic.pdf");
  const Bytes other = to_bytes("another letter\n");
  const fs::path& pki = testing::pki_fixtures();
  const struct {
    std::string name;
    ByteView signed_bytes;
    std::vector<std::string> entries;  // file name and verdict
  } cases[] = {
      {"signed over the file", pdf, {"doc.pdf.p7s", "DOGRULANAMADI"}},
      {"signed over other bytes", other, {"doc.pdf", "YOK", "doc.pdf.p7s", "GECERSIZ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    ASSERT_TRUE(file::write_all(folder / "doc.pdf", pdf));
    ASSERT_TRUE(file::write_all(folder / "doc.pdf.p7s",
                                testing::openssl_cms_sign(pki, dir_, "signer", c.signed_bytes)));
    RecordedDialogs dialogs;
    const auto result = verify_folder(dialogs.ask(), folder.string());
    ASSERT_TRUE(result.has_value()) << result.error();
    // Names and verdicts go alternately into one flat list, so a single comparison covers the
    // number of entries, their order and their verdicts.
    std::vector<std::string> seen;
    for (const auto& entry : (*result)["entries"]) {
      seen.push_back(entry["file_name"].get<std::string>());
      seen.push_back(entry["verdict"].get<std::string>());
    }
    EXPECT_EQ(seen, c.entries);
  }
}

// A PDF reader opens a file by its ".pdf" name whatever its bytes are, so a
// ZIP archive of that name is another document there than the one verified.
TEST_F(VerifyCommands, AZipArchiveNamedAsAPdfIsNotVerified) {
  // An archive without members is just its end record: the four signature bytes and 18 zero bytes,
  // 22 in all.
  Bytes empty_archive = to_bytes("PK\x05\x06");
  empty_archive.resize(22, 0);
  ASSERT_TRUE(file::write_all(dir_ / "contract.pdf", empty_archive));
  // The same bytes under a container's name are the control: they get the note about a missing
  // signature, so the other note comes from the .pdf name alone.
  ASSERT_TRUE(file::write_all(dir_ / "contract.asice", empty_archive));
  const std::string ambiguous =
      "Dosya belirsiz: ZIP konteyneri bir PDF okuyucuda başka bir belge olarak açılabilir (ZIP "
      "açıklaması veya .pdf uzantısı); doğrulanmadı.";
  const std::string unsigned_container = "ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok).";
  RecordedDialogs dialogs;
  const auto document = verify_document(dialogs.ask(), (dir_ / "contract.pdf").string(), {});
  ASSERT_TRUE(document.has_value()) << document.error();
  EXPECT_EQ((*document)["report"]["note"], ambiguous);
  const auto folder = verify_folder(dialogs.ask(), dir_.string());
  ASSERT_TRUE(folder.has_value()) << folder.error();
  // The entries come in name order, so contract.asice stands before contract.pdf although it was
  // written second.
  const auto& entries = (*folder)["entries"];
  ASSERT_EQ(entries.size(), 2u) << folder->dump();
  EXPECT_EQ(entries[0]["file_name"], "contract.asice");
  EXPECT_EQ(entries[0]["note"], unsigned_container);
  EXPECT_EQ(entries[1]["file_name"], "contract.pdf");
  EXPECT_EQ(entries[1]["note"], ambiguous);
}

}  // namespace
}  // namespace kalvex::commands::verify

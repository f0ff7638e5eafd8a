/*
 * Checks what a batch leaves behind besides its signed files: the CSV report and the folders of
 * failed copies. Report rows pass through cell escaping and address removal into one text, which
 * write_report stores under a name built from the time. For failures the order of calls matters:
 * copy_failed_file copies a source and collects folders and lines in a FailureRecords, and
 * write_hatali_reports then turns those records into one hatalar.txt per folder. One
 * FailureRecords stands for one run, so a fresh one plays the part of a later run.
 */
#include "core/bulk/report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/file.hpp"
#include "core/bulk/csv.hpp"
#include "core/bulk/failure_copies.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  const auto bytes = file::read_all(path);
  // A failed read yields a marker text, so a comparison fails with a readable value and cannot
  // pass as an empty file.
  return bytes ? std::string(as_text(*bytes)) : "<unreadable>";
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Two rules act independently. A cell that starts with =, +, -, @, tab or carriage return gets a
// leading apostrophe, so a spreadsheet does not take it for a formula. A cell with a semicolon,
// quote or line break is quoted, with inner quotes doubled. A leading tab therefore gets only the
// apostrophe, a leading carriage return both.
TEST(ReportCells, AreQuotedDefusedAndStrippedOfAddresses) {
  const struct {
    std::string_view text, cell;
  } cases[] = {
      {"düz metin", "düz metin"},
      {"a;b", "\"a;b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"iki\nsatır", "\"iki\nsatır\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+90 555", "'+90 555"},
      {"-1", "'-1"},
      {"@SUM", "'@SUM"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv::escape(c.text), c.cell) << c.text;
  // Removing the address also collapses runs of white space and trims the ends; a no-break space
  // counts as white space.
  EXPECT_EQ(csv::strip_email("Ayşe  Yılmaz ayse@ornek.com.tr"), "Ayşe Yılmaz");
  EXPECT_EQ(csv::strip_email(" <a@b>\u00a0Kök\tSM "), "Kök SM");
}

TEST(Report, HoldsTheByteOrderMarkTheHeaderAndOneCrLfLinePerRow) {
  // The values are picked to trigger the conversions on the way out: a semicolon forces quotes,
  // and the signer's name loses its address and its double blank.
  CsvRow signed_row;
  signed_row.sira = 1;
  signed_row.dosya_adi = "a;b.pdf";
  signed_row.kaynak_yolu = "/d/a;b.pdf";
  signed_row.durum = "BAŞARILI";
  signed_row.rol = "Müdür";
  signed_row.imzaci = "Ali  Veli ali@x.tr";
  signed_row.esys = "Test SM";
  signed_row.cikti_yolu = "/d/imzali/a.pdf";
  signed_row.imza_zamani = "2025-03-14T09:30:05+03:00";
  signed_row.seviye = "B-T";
  signed_row.sure_ms = 412;
  // The bad byte in the second path becomes U+FFFD, which keeps the report valid UTF-8. A failed
  // row leaves the signing columns empty and gives 0 as its duration.
  const CsvRow rows[] = {signed_row,
                         row_failed(2, "belge.pdf", "/d/\xff.pdf", "Müdür", BatchError::BozukPdf)};
  EXPECT_EQ(report_text(rows),
            "\xEF\xBB\xBF"
            "sira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;imza_zamani;seviye;"
            "sure_ms;hata_kodu;hata_aciklamasi\r\n"
            "1;\"a;b.pdf\";\"/d/a;b.pdf\";BAŞARILI;Müdür;Ali Veli;Test SM;/d/imzali/a.pdf;"
            "2025-03-14T09:30:05+03:00;B-T;412;;\r\n"
            "2;belge.pdf;/d/\uFFFD.pdf;BAŞARISIZ;Müdür;;;;;;0;BOZUK_PDF;"
            "PDF bozuk veya PDF değil, atlandı\r\n");
  using namespace std::chrono;
  // 06:31:12 UTC is written as 09-31-12 with its offset. Hyphens replace the colons, also in
  // +03-00, and the microseconds are kept.
  EXPECT_EQ(report_file_name({sys_days{2025y / March / 14} + 6h + 31min + 12s + 518204us}),
            "bulk-2025-03-14T09-31-12.518204+03-00.csv");
}

using ReportFiles = testing::TempDirTest;

TEST_F(ReportFiles, AreWrittenOnlyWithAReportsFolder) {
  EXPECT_EQ(write_report(std::nullopt, {}), std::nullopt);
  // The reports folder does not exist yet, so the call has to create it. Without rows the file
  // still holds the mark and the header.
  const auto path = write_report(dir_ / "reports", {});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parent_path(), dir_ / "reports");
  EXPECT_EQ(read(*path),
            "\xEF\xBB\xBFsira;dosya_adi;kaynak_yolu;durum;rol;imzaci;esys;cikti_yolu;"
            "imza_zamani;seviye;sure_ms;hata_kodu;hata_aciklamasi\r\n");
  // A regular file in place of the folder makes the write fail, which is reported as an empty
  // optional.
  write(dir_ / "blocked", "x");
  EXPECT_EQ(write_report(dir_ / "blocked", {}), std::nullopt);
}

using FailureFolders = testing::TempDirTest;

TEST_F(FailureFolders, CopyEachFailureBesideItsSourceAndListIt) {
  write(dir_ / "d/rapor.pdf", "bozuk");
  write(dir_ / "d/sifreli.pdf", "parolali");
  // The name rapor.pdf is already taken in the failure folder, so the new copy must become
  // rapor_2.pdf and leave the old one as it is.
  write(dir_ / "d/hatali/rapor.pdf", "an earlier copy");
  FailureRecords records;
  copy_failed_file(dir_ / "d/rapor.pdf", pipeline::NestedFolder{}, BatchError::BozukPdf, records);
  copy_failed_file(dir_ / "d/sifreli.pdf", pipeline::SameFolder{}, BatchError::ParolaliPdf,
                   records);
  write_hatali_reports(records);

  // Two failures in one folder give one entry, and nested and same-folder placement share the same
  // hatali folder. The list names the source, rapor.pdf, and not the copy rapor_2.pdf.
  ASSERT_EQ(records.folders, std::vector<fs::path>{dir_ / "d/hatali"});
  EXPECT_EQ(read(dir_ / "d/hatali/rapor.pdf"), "an earlier copy");
  EXPECT_EQ(read(dir_ / "d/hatali/rapor_2.pdf"), "bozuk");
  EXPECT_EQ(read(dir_ / "d/hatali/sifreli.pdf"), "parolali");
  EXPECT_EQ(read(dir_ / "d/hatali/hatalar.txt"),
            "dosya\thata_kodu\taçıklama\n"
            "rapor.pdf\tBOZUK_PDF\tPDF bozuk veya PDF değil, atlandı\n"
            "sifreli.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n");

  // A second run keeps the first run's lines.
  FailureRecords second;
  copy_failed_file(dir_ / "d/rapor.pdf", pipeline::NestedFolder{}, BatchError::OkumaHatasi, second);
  write_hatali_reports(second);
  EXPECT_EQ(read(dir_ / "d/hatali/rapor_3.pdf"), "bozuk");
  EXPECT_TRUE(read(dir_ / "d/hatali/hatalar.txt")
                  .ends_with("atlandı\n"
                             "sifreli.pdf\tPAROLALI_PDF\tPDF parola korumalı, imzalanamadı\n"
                             "rapor.pdf\tOKUMA_HATASI\tDosya okunamadı\n"));
}

TEST_F(FailureFolders, MirrorTheSourceTreeBelowTheMirrorsFailureRoot) {
  const pipeline::MirroredRoot mirror{dir_ / "arsiv", dir_ / "imzali_x"};
  write(dir_ / "arsiv/2024/a.pdf", "1");
  write(dir_ / "arsiv/2025/a.pdf", "2");
  write(dir_ / "diger/a.pdf", "3");
  FailureRecords records;
  for (const char* source : {"arsiv/2024/a.pdf", "arsiv/2025/a.pdf", "diger/a.pdf"}) {
    copy_failed_file(dir_ / source, mirror, BatchError::SayfaYok, records);
  }
  // The failure root is the output root's name plus _hatali, with the tree below the mirror's root
  // repeated under it. That keeps the two files named a.pdf apart. The source outside the root
  // gets a hatali folder beside itself.
  EXPECT_EQ(records.folders,
            (std::vector<fs::path>{dir_ / "imzali_x_hatali/2024", dir_ / "imzali_x_hatali/2025",
                                   dir_ / "diger/hatali"}));
  EXPECT_EQ(read(dir_ / "imzali_x_hatali/2025/a.pdf"), "2");
}

TEST_F(FailureFolders, NeverCopyThroughALinkOrOfAnythingButARegularFile) {
  write(dir_ / "d/a.pdf", "kaynak");
  fs::create_directories(dir_ / "d/hatali");
  // The link's target does not exist, so a test that follows links would call the name free, and
  // writing there would create elsewhere.pdf. The name has to count as taken, which leads to
  // a_2.pdf.
  fs::create_symlink(dir_ / "elsewhere.pdf", dir_ / "d/hatali/a.pdf");  // dangling
  // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to be
  // known before the copy starts.
  ASSERT_EQ(::mkfifo((dir_ / "d/fifo.pdf").c_str(), 0600), 0);
  write(dir_ / "e/hatali", "a file where the folder would be");
  write(dir_ / "e/b.pdf", "x");
  FailureRecords records;
  copy_failed_file(dir_ / "d/a.pdf", pipeline::NestedFolder{}, BatchError::BozukPdf, records);
  copy_failed_file(dir_ / "d/fifo.pdf", pipeline::NestedFolder{}, BatchError::OkumaHatasi, records);
  copy_failed_file(dir_ / "e/b.pdf", pipeline::NestedFolder{}, BatchError::BozukPdf, records);

  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.pdf"));
  EXPECT_EQ(read(dir_ / "d/hatali/a_2.pdf"), "kaynak");
  // Only the copy that succeeded is recorded; the FIFO and the source whose folder is blocked
  // leave no entry.
  ASSERT_EQ(records.entries.size(), 1u);
  EXPECT_EQ(records.entries[0].line, "a.pdf\tBOZUK_PDF\tPDF bozuk veya PDF değil, atlandı");
}

}  // namespace
}  // namespace kalvex::bulk::orchestrator

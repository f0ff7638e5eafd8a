#include "app/commands/sign/open_pdf.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/pdf_builder.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged_user.hpp"

namespace kalvex::commands::sign {
namespace {

using testing::TempDir;

// The first page inherits Rotate 90 from the tree, so its 612 by 792 box is shown as 792 by 612.
// The second sets Rotate 0 itself, which overrides the tree's value.
const std::string kTwoPages = testing::build_pdf(
    {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/Rotate 90>>",
     "<</Type/Page/Parent 2 0 R/MediaBox[10 20 622 812]>>",
     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Rotate 0>>"});

// The answer is captured by value, so the returned dialog does not depend on the caller's
// argument.
OpenPdfDialog answering(DialogAnswer answer) {
  return [answer] { return answer; };
}

TEST(OpenPdf, AnswersTheFileAndItsPagesByPathAndThroughTheDialog) {
  TempDir dir("open-pdf");
  const auto path = dir / "belge.pdf";
  ASSERT_TRUE(file::write_all(path, as_bytes(kTwoPages)));
  const std::string expected_pages =
      R"([{"wm":612.0,"hm":792.0,"rotate":90,"llx":10.0,"lly":20.0,"base_width":792.0,"base_height":612.0},)"
      R"({"wm":300.0,"hm":400.0,"rotate":0,"llx":0.0,"lly":0.0,"base_width":300.0,"base_height":400.0}])";
  for (const auto& reply :
       {open_pdf(path.string(), nullptr), open_pdf(std::nullopt, answering(path))}) {
    ASSERT_TRUE(reply) << reply.error();
    const auto value = nlohmann::ordered_json::parse(*reply);
    EXPECT_EQ(value["path"], path.string());
    EXPECT_EQ(base64::decode(value["bytes_base64"].get<std::string>()), to_bytes(kTwoPages));
    // Both sides pass through the same parser and writer, and ordered_json keeps the keys in the
    // order they came.
    EXPECT_EQ(value["pages"].dump(), nlohmann::ordered_json::parse(expected_pages).dump());
    // The key with its quotes and colon takes 8 characters and the closing brace 1, hence the 9:
    // pages has to be the last member, with exactly the expected length.
    EXPECT_EQ(reply->find(R"("pages":)"), reply->size() - expected_pages.size() - 9);
  }
  // A dialog closed without a choice is an answer, not an error.
  EXPECT_EQ(open_pdf(std::nullopt, answering(std::nullopt)), "null");
  EXPECT_EQ(open_pdf(std::nullopt, answering(std::unexpected("kapandı"))).error(), "kapandı");
}

TEST(OpenPdf, RefusesWhatIsNoReadablePdfWithoutWaiting) {
  TempDir dir("open-pdf");
  const auto fifo = dir / "fifo.pdf";
  // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto large = dir / "large.pdf";
  ASSERT_TRUE(file::write_all(large, {}));
  // truncate extends the file to one byte over 256 MiB without writing that much data.
  ASSERT_EQ(::truncate(large.c_str(), (off_t{256} << 20) + 1), 0);
  const auto text = dir / "text.pdf";
  ASSERT_TRUE(file::write_all(text, as_bytes(std::string_view("hello"))));
  const auto no_pages = dir / "empty.pdf";
  ASSERT_TRUE(
      file::write_all(no_pages, as_bytes(testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>",
                                                             "<</Type/Pages/Kids[]/Count 0>>"}))));

  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir / "missing.pdf", "Dosya bulunamadı. Taşınmış veya silinmiş olabilir."},
      {fifo, "Dosya okunamadı. Lütfen tekrar deneyin."},
      {dir.path(), "Dosya okunamadı. Lütfen tekrar deneyin."},
      {large, "Dosya çok büyük. En fazla 256 MB boyutunda PDF dosyaları açılabilir."},
      {text, "PDF açılamadı. Dosya bozuk veya PDF olmayabilir."},
      {no_pages, "PDF içinde sayfa bulunamadı."},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(open_pdf(path.string(), nullptr).error(), error) << path;
  }
  const auto locked = dir / "locked.pdf";
  // Mode 0 does not stop root from reading, so the open is made as an unprivileged user, and its
  // outcome comes back as text.
  ASSERT_TRUE(file::write_all(locked, as_bytes(kTwoPages), 0));
  const auto refused = testing::answer_as_unprivileged_user(
      [&] {
        const auto opened = open_pdf(locked.string(), nullptr);
        return opened ? std::string("opened") : opened.error();
      },
      {dir.path()});
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, "Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.");
}

}  // namespace
}  // namespace kalvex::commands::sign

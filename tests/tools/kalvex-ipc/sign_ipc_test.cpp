// Opening, logos and previews as the page meets them through the real
// dispatcher: open_pdf by path and through the dialog hook, the same logo
// stored twice, a preview at its pixel size.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

using ipc::call;
using ipc::replies;

// A call that carries a path opens that file at once, while a missing path and a null path both
// lead to the dialog. The first reply is the rotated file even though the first prepared answer
// names the shifted one.
TEST(KalvexIpcSign, OpensPdfsByPathAndThroughTheDialog) {
  TempDir home("ipc-open");
  const auto rotated = pdf_fixtures() / "rotated.pdf";
  const auto shifted = pdf_fixtures() / "offset-box.pdf";
  // One line answers one dialog, in order. The call with a path asks nothing, so the second call
  // gets the file, the third "cancel" and the fourth the web address.
  ASSERT_TRUE(
      file::write_all(home / "dialog-answers",
                      as_bytes(shifted.string() + "\ncancel\nhttps://example.com/a.pdf\n")));
  const auto got = replies(home, {call("open_pdf", {{"path", rotated.string()}}), call("open_pdf"),
                                  call("open_pdf", {{"path", nullptr}}), call("open_pdf")});
  ASSERT_EQ(got.size(), 4u);
  const Json& by_path = got[0]["ok"];
  EXPECT_EQ(by_path["path"], rotated.string());
  EXPECT_EQ(base64::decode(by_path["bytes_base64"].get<std::string>()), read_file(rotated));
  std::vector<std::uint32_t> rotations;
  for (const Json& page : by_path["pages"]) rotations.push_back(page["rotate"]);
  EXPECT_EQ(rotations, (std::vector<std::uint32_t>{0, 90, 180, 270}));
  EXPECT_EQ(by_path["pages"][1]["base_width"], by_path["pages"][1]["hm"]);

  const Json& chosen = got[1]["ok"];
  EXPECT_EQ(chosen["path"], shifted.string());
  EXPECT_EQ(base64::decode(chosen["bytes_base64"].get<std::string>()), read_file(shifted));
  // This fixture's page box starts at (10, 20), so a reply that assumed an origin of zero would
  // fail here.
  EXPECT_EQ(chosen["pages"][0]["llx"], 10.0);
  EXPECT_EQ(chosen["pages"][0]["lly"], 20.0);
  // A cancelled dialog is a success with a null value, which the page can tell apart from the
  // error below.
  EXPECT_EQ(got[2], Json({{"ok", nullptr}}));
  EXPECT_EQ(got[3], Json({{"err", "Seçilen konum yerel bir dosya yolu değil."}}));
}

TEST(KalvexIpcSign, StoresALogoOnceAndPreviewsAtThreeHundredDpi) {
  TempDir home("ipc-logo");
  constexpr std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes png(64, 9);
  // Only the first eight bytes are replaced. The other 56 keep the filler 9, so the call has to
  // store the logo without decoding an image.
  std::copy(std::begin(kSignature), std::end(kSignature), png.begin());
  const Json policy = {{"text_lines", Json::array()}, {"layout", "image-left"},
                       {"image_ratio", 40},           {"border", true},
                       {"show_emblem", true},         {"show_legal_note", true}};
  const auto got = replies(
      home, {call("store_signature_logo", {{"pngBase64", base64::encode(png)}}),
             call("store_signature_logo", {{"pngBase64", base64::encode(png)}}),
             call("preview_appearance", {{"policy", policy}, {"widthPt", 120}, {"heightPt", 48}}),
             call("preview_appearance", {{"policy", policy}, {"widthPt", 0}, {"heightPt", 48}})});
  ASSERT_EQ(got.size(), 4u);
  // Equal replies mean the same stored path came back, so identical bytes do not produce a second
  // file name.
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(read_file(got[0]["ok"].get<std::string>()), png);
  const Bytes preview = base64::decode(got[2]["ok"].get<std::string>()).value();
  // The width and height fields end at bytes 19 and 23, so anything shorter must stop the test
  // before it is indexed.
  ASSERT_GT(preview.size(), 24u);
  // At 300 dots per inch, 120 pt * 300 / 72 = 500 and 48 pt * 300 / 72 = 200. The fields are
  // big-endian and only their lowest bytes are compared: 500 & 0xFF is 244, while 200 fits as it
  // is.
  EXPECT_EQ(preview[19], 500 & 0xFF);  // IHDR width 500, height 200
  EXPECT_EQ(preview[23], 200);
  EXPECT_EQ(got[3], Json({{"err", "Geçersiz önizleme boyutu."}}));
}

}  // namespace
}  // namespace kalvex::testing

// Opening, logos and previews as the page meets them through the real
// dispatcher: open_pdf by path and through the dialog hook, the same logo
// stored twice, a preview at its pixel size.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using Json = nlohmann::ordered_json;

const std::filesystem::path kTool = KALVEX_BIN_DIR "/kalvex-ipc";

// The reply lines of one run of the tool in `home` (events left out).
std::vector<Json> replies(const TempDir& home, const std::vector<Json>& calls) {
  std::string input;
  for (const Json& call : calls) input += call.dump() + "\n";
  RunOptions options;
  options.env = {{"HOME", home.path().string()},
                 {"KALVEX_DIALOG_ANSWERS", (home / "dialog-answers").string()}};
  options.input = to_bytes(input);
  options.timeout = std::chrono::seconds(60);
  const auto result = run(kTool, {}, options);
  EXPECT_TRUE(result) << result.error();
  if (!result) return {};
  EXPECT_EQ(result->status.code, 0) << result->err;
  std::vector<Json> out;
  std::istringstream lines(result->out);
  for (std::string line; std::getline(lines, line);) {
    Json parsed = Json::parse(line);
    if (!parsed.contains("event")) out.push_back(std::move(parsed));
  }
  EXPECT_EQ(out.size(), calls.size()) << result->out;
  return out;
}

Json call(std::string_view cmd, Json args = Json::object()) {
  return Json{{"cmd", cmd}, {"args", std::move(args)}};
}

TEST(KalvexIpcSign, OpensPdfsByPathAndThroughTheDialog) {
  TempDir home("ipc-open");
  const auto rotated = pdf_fixtures() / "rotated.pdf";
  const auto shifted = pdf_fixtures() / "offset-box.pdf";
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
  EXPECT_EQ(chosen["pages"][0]["llx"], 10.0);
  EXPECT_EQ(chosen["pages"][0]["lly"], 20.0);
  EXPECT_EQ(got[2], Json({{"ok", nullptr}}));
  EXPECT_EQ(got[3], Json({{"err", "Seçilen konum yerel bir dosya yolu değil."}}));
}

TEST(KalvexIpcSign, StoresALogoOnceAndPreviewsAtThreeHundredDpi) {
  TempDir home("ipc-logo");
  constexpr std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes png(64, 9);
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
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(read_file(got[0]["ok"].get<std::string>()), png);
  const Bytes preview = base64::decode(got[2]["ok"].get<std::string>()).value();
  ASSERT_GT(preview.size(), 24u);
  EXPECT_EQ(preview[19], 500 & 0xFF);  // IHDR width 500, height 200
  EXPECT_EQ(preview[23], 200);
  EXPECT_EQ(got[3], Json({{"err", "Geçersiz önizleme boyutu."}}));
}

}  // namespace
}  // namespace kalvex::testing

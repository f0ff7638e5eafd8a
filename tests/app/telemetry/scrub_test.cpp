#include "app/telemetry/scrub.hpp"

#include <gtest/gtest.h>

namespace kalvex::telemetry {
namespace {

TEST(ScrubPathLikeText, RemovesUserNamesAndFileNames) {
  const std::string long_name(121, 'n');
  const struct {
    std::string text;
    std::string scrubbed;
  } cases[] = {
      {"open failed: /Users/ayse/Belgeler/Sözleşme 2026.pdf (denied)",
       "open failed: /Users/<user>/Belgeler/<file>.pdf (denied)"},
      {"C:\\Users\\Ayşe\\Desktop\\rapor.docx", "C:\\Users\\<user>\\Desktop\\<file>.docx"},
      {"HoMe\\bob\\notes", "HoMe\\<user>\\notes"},
      {"/home/bob/", "/home/<user>/"},
      // No word boundary before "users": not a user directory.
      {"/notusers/bob/x", "/notusers/bob/x"},
      {"/x/" + long_name + ".pdf", "/x/" + long_name + ".pdf"},
      {"/x/" + long_name.substr(1) + ".pdf", "/x/<file>.pdf"},
      {"/srv/my.archive.tar.gz", "/srv/<file>.gz"},
      {"/data/a.b/c", "/data/<file>.b/c"},
      {"/srv/.cache/x", "/srv/.cache/x"},
      {"/srv/a.pdf_x", "/srv/a.pdf_x"},
      {"dosya.pdf açılamadı", "dosya.pdf açılamadı"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string once = scrub_path_like_text(c.text);
    EXPECT_EQ(once, c.scrubbed) << c.text;
    EXPECT_EQ(scrub_path_like_text(once), once) << "not idempotent: " << c.text;
  }
}

TEST(ScrubPathLikeText, InvalidUtf8IsReplacedBeforeScrubbing) {
  EXPECT_EQ(scrub_path_like_text("/home/\xff/a.pdf"), "/home/<user>/<file>.pdf");
}

}  // namespace
}  // namespace kalvex::telemetry

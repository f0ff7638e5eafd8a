// Renders the fixture policies with the render-appearance tool for the test
// PKI's signer and compares each picture with its golden PNG under
// tests/fixtures/appearance. KALVEX_UPDATE_GOLDEN=1 rewrites the goldens
// (look at every rewritten file before keeping it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/file.hpp"
#include "platform/raster/png.hpp"

namespace kalvex {
namespace {

namespace fs = std::filesystem;

// Tolerance: a pixel matches when each of its channels is within 3 of the
// golden value, and at most 0.2 % of the pixels may miss that. The glyph
// coverage is our own arithmetic and matches exactly; the slack is for the
// anti-aliased edges of the border, dividers and emblem disc, which another
// Cairo build may shade a little differently.
constexpr int kChannelTolerance = 3;
constexpr double kMismatchShare = 0.002;

const fs::path kFixtures = fs::path(KALVEX_SOURCE_DIR) / "tests/fixtures/appearance";

struct Golden {
  const char* name;
  const char* width_pt;
  const char* height_pt;
  const char* extra;  // further arguments
};

class GoldenAppearance : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = fs::temp_directory_path() / ("kalvex-golden-" + std::to_string(::getpid()));
    fs::create_directories(work_);
    const std::string command = "bash '" KALVEX_SOURCE_DIR "/tests/fixtures/pki/make-pki.sh' '" +
                                (work_ / "pki").string() + "' >/dev/null 2>&1";
    pki_ok_ = std::system(command.c_str()) == 0 && fs::exists(work_ / "pki/signer.der");
  }
  static void TearDownTestSuite() { fs::remove_all(work_); }

  static fs::path work_;
  static bool pki_ok_;
};

fs::path GoldenAppearance::work_;
bool GoldenAppearance::pki_ok_ = false;

TEST_F(GoldenAppearance, EachLayoutMatchesItsGoldenPicture) {
  ASSERT_TRUE(pki_ok_) << "the test PKI could not be made (openssl CLI needed)";
  const char* tool = std::getenv("KALVEX_RENDER_APPEARANCE");
  ASSERT_NE(tool, nullptr) << "KALVEX_RENDER_APPEARANCE names the render-appearance tool";
  const bool update = std::getenv("KALVEX_UPDATE_GOLDEN") != nullptr;
  const std::string logo = (kFixtures / "logo.png").string();

  const Golden goldens[] = {
      {"image-left-emblem", "200", "80", "--emblem --time 2025-03-07T14:05:09+03:00"},
      {"image-right-initials", "200", "80", "--time 2025-03-07T14:05:09+03:00"},
      {"image-top-logo", "150", "110", "--time 2025-03-07T14:05:09+03:00"},
      {"image-bottom-fixed", "170", "120", "--time 2025-03-07T14:05:09+03:00"},
      // the default appearance's date line is at +03:00 whatever the offset given
      {"default-no-emblem", "200", "80", "--emblem --time 2025-03-07T11:05:09Z"},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    const fs::path out = work_ / (std::string(g.name) + ".png");
    const fs::path golden = kFixtures / (std::string(g.name) + ".png");
    std::string command = std::string("'") + tool + "' --policy '" +
                          (kFixtures / (std::string(g.name) + ".json")).string() + "' --cert '" +
                          (work_ / "pki/signer.der").string() + "' --width-pt " + g.width_pt +
                          " --height-pt " + g.height_pt + " --out '" + out.string() + "' " +
                          g.extra;
    if (std::string(g.name) == "image-top-logo") command += " --image '" + logo + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (update) fs::copy_file(out, golden, fs::copy_options::overwrite_existing);

    const auto got_png = file::read_all(out);
    const auto want_png = file::read_all(golden);
    ASSERT_TRUE(got_png && want_png);
    const auto got = raster::decode_png(*got_png);
    const auto want = raster::decode_png(*want_png);
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->width(), want->width());
    ASSERT_EQ(got->height(), want->height());
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < got->data().size(); i += 4) {
      for (int c = 0; c < 4; ++c) {
        if (std::abs(got->data()[i + c] - want->data()[i + c]) > kChannelTolerance) {
          ++mismatches;
          break;
        }
      }
    }
    const std::size_t pixels = got->data().size() / 4;
    EXPECT_LE(mismatches, static_cast<std::size_t>(kMismatchShare * static_cast<double>(pixels)))
        << mismatches << " of " << pixels << " pixels differ from " << golden;
  }
}

}  // namespace
}  // namespace kalvex

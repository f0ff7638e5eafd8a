// Renders the fixture policies with the render-appearance tool for the test
// PKI's signer and compares each picture with its golden PNG under
// tests/fixtures/appearance. The test only compares: after a deliberate
// change to the drawing, the update-appearance-goldens tool (in the build's
// bin folder) rewrites the goldens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "platform/raster/png.hpp"
#include "tests/support/appearance_goldens.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/temp_dir.hpp"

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

class GoldenAppearance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new testing::TempDir("golden");
    pki_ = testing::make_pki(work_->path() / "pki");
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }

  static testing::TempDir* work_;
  static std::expected<void, std::string> pki_;
};

testing::TempDir* GoldenAppearance::work_ = nullptr;
std::expected<void, std::string> GoldenAppearance::pki_;

TEST_F(GoldenAppearance, EachLayoutMatchesItsGoldenPicture) {
  ASSERT_TRUE(pki_) << "the test PKI could not be made: " << pki_.error();
  const char* tool = std::getenv("KALVEX_RENDER_APPEARANCE");
  ASSERT_NE(tool, nullptr) << "KALVEX_RENDER_APPEARANCE names the render-appearance tool";
  for (const testing::AppearanceGolden& g : testing::appearance_goldens()) {
    SCOPED_TRACE(g.name);
    const fs::path out = *work_ / (g.name + ".png");
    const fs::path golden = testing::golden_picture(g);
    const auto rendered = testing::render_appearance(tool, g, *work_ / "pki", out);
    ASSERT_TRUE(rendered) << rendered.error();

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

/*
 * Checks the two halves of reusing a drawn signature picture: signature_image asks a PictureCache
 * for an encoded picture under the content name it was given, and picture_content makes such a
 * name from a resolved appearance. Counters inside the drawers and makers show how often work was
 * really done, while results are compared byte for byte with uncached ones. The cache is also
 * asked from several threads at once and with a maker that fails.
 */
#include "core/pades/picture_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/pades/appearance_drawing.hpp"

namespace kalvex::pades {
namespace {

// A drawer whose pixels depend on the size, counting its calls.
DrawSignature counting_drawer(std::atomic<int>& draws) {
  // The returned drawer keeps a reference to the counter, so the counter has to outlive it.
  return [&draws](std::uint32_t w, std::uint32_t h) {
    ++draws;
    Bytes rgba(std::size_t{w} * h * 4);
    // Adding w makes pictures of different widths differ from the first byte: width 765 starts
    // with 253, width 1020 with 252. A cached picture of the wrong width would then fail the byte
    // comparison.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + w);
    return RgbaPicture{w, h, std::move(rgba)};
  };
}

PlacementInput placement(double width_fraction, std::uint32_t rotate) {
  return PlacementInput{std::nullopt, 0, {0.1, 0.1, width_fraction, 0.1}, {612, 792, rotate, 0, 0}};
}

TEST(PictureCache, DrawsOncePerContentSizeAndRotationWithTheBytesOfADrawnOne) {
  struct Case {
    std::string content;
    double width_fraction;
    std::uint32_t rotate;
    int draws_after;  // in total, after this call
  };
  // A turn of 450 degrees is 90 after a full circle, so that row reuses the fourth draw. The last
  // two rows go back to earlier combinations and show that later entries did not push them out.
  const Case cases[] = {
      {"a", 0.3, 0, 1},  {"a", 0.3, 0, 1},   {"b", 0.3, 0, 2}, {"a", 0.4, 0, 3},
      {"a", 0.3, 90, 4}, {"a", 0.3, 450, 4}, {"a", 0.4, 0, 4}, {"b", 0.3, 0, 4},
  };
  std::atomic<int> draws = 0;
  std::atomic<int> uncached_draws = 0;
  PictureCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content + " " + std::to_string(c.width_fraction) + " " +
                 std::to_string(c.rotate));
    SignaturePicture picture(counting_drawer(draws));
    picture.cache = &cache;
    picture.content = c.content;
    const auto cached = signature_image(placement(c.width_fraction, c.rotate), picture);
    // The bare drawer comes without a cache or content name, so this is the reference result. Its
    // own counter keeps these draws out of the totals checked below.
    const auto drawn =
        signature_image(placement(c.width_fraction, c.rotate), counting_drawer(uncached_draws));
    ASSERT_TRUE(cached.has_value() && drawn.has_value());
    EXPECT_EQ(draws, c.draws_after);
    EXPECT_EQ(cached->compressed_rgb, drawn->compressed_rgb);
    EXPECT_EQ(cached->width, drawn->width);
    EXPECT_EQ(cached->height, drawn->height);
    EXPECT_EQ(cached->rect.x2, drawn->rect.x2);
  }
}

TEST(PictureCache, MakesAPictureOnceForThreadsAskingAtOnceAndRetriesAFailure) {
  PictureCache cache;
  std::atomic<int> makes = 0;
  const PictureCache::Make make = [&makes]() -> Result<EncodedPicture> {
    ++makes;
    // The pause keeps the first make running while the other threads ask for the same key. Without
    // it the first could finish early, and the test would no longer exercise waiting on a picture
    // in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return EncodedPicture{2, 1, Bytes{1, 2, 3}};
  };
  std::vector<std::thread> threads;
  std::atomic<int> same = 0;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      const auto got = cache.get("k", make);
      if (got && (*got)->compressed_rgb == Bytes{1, 2, 3}) ++same;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(makes, 1);
  EXPECT_EQ(same, 6);

  int failures = 0;
  const PictureCache::Make failing = [&failures]() -> Result<EncodedPicture> {
    ++failures;
    return std::unexpected(PadesError::pdf("no"));
  };
  // An error is handed to the caller but not stored: the second call runs the maker again, hence
  // two failures, and the same key still accepts a picture from a maker that succeeds.
  EXPECT_FALSE(cache.get("bad", failing).has_value());
  EXPECT_FALSE(cache.get("bad", failing).has_value());
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(cache.get("bad", make).value()->compressed_rgb, (Bytes{1, 2, 3}));
}

// A stale picture is a wrong signature: every field that can change what is
// drawn must change the content's name.
TEST(PictureContent, ChangesWithEveryFieldThatDecidesThePixels) {
  appearance::ResolvedAppearance base;
  base.title = "İmza";
  base.heading = "Onaylayan";
  base.resolved_lines = {"Ad Soyad", "27.12.2026 10:15:00"};
  base.image_bytes = Bytes(64, 9);
  base.legal_note = "5070";
  using Change = std::function<void(appearance::ResolvedAppearance&)>;
  // Each change must give a value different from the base's, defaults included, or the comparison
  // fails. The empty extra line and the single altered image byte are the subtle ones: no visible
  // text is added, and the image length stays 64.
  const Change changes[] = {
      [](auto& a) { a.title = "Imza"; },
      [](auto& a) { a.heading.reset(); },
      [](auto& a) { a.resolved_lines[1] = "27.12.2026 10:15:01"; },
      [](auto& a) { a.resolved_lines.push_back(""); },
      [](auto& a) { (*a.image_bytes)[40] = 8; },
      [](auto& a) { a.image_bytes.reset(); },
      [](auto& a) { a.layout = appearance::Layout::ImageRight; },
      [](auto& a) { a.ratio = 41; },
      [](auto& a) { a.border = false; },
      [](auto& a) { a.logo_initials = "AS"; },
      [](auto& a) { a.font_pt = 9; },
      [](auto& a) { a.legal_note = "5071"; },
  };
  const std::string named = picture_content(base);
  // A copy holds its strings and image bytes at other addresses, so equal names show that the name
  // depends on values alone.
  EXPECT_EQ(picture_content(appearance::ResolvedAppearance(base)), named);
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    appearance::ResolvedAppearance changed = base;
    changes[i](changed);
    EXPECT_NE(picture_content(changed), named);
  }
}

}  // namespace
}  // namespace kalvex::pades

/*
 * Tests the store for signature logos and the pictures that appearances and previews draw. A
 * stored image is a file named by the SHA-256 of its bytes under the private HOME, and the path
 * returned by the store is what a policy later carries as its image_ref. Loading applies its own
 * path and content rules to that reference, so the tests feed it both stored paths and hand-made
 * files. The preview test decodes the returned PNG to check its pixel size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/preview.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/appearance/emblem.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::sign {
namespace {

using testing::EnvOverrides;
using testing::TempDir;

// The PNG signature followed by `size - 8` filler bytes: what the store checks.
Bytes png_of_size(std::size_t size, std::uint8_t fill = 7) {
  constexpr std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The buffer is at least eight bytes long so that the signature fits, and is cut to the wanted
  // size afterwards. Size 7 therefore gives a signature without its last byte.
  Bytes bytes(std::max(size, sizeof kSignature), fill);
  std::copy(std::begin(kSignature), std::end(kSignature), bytes.begin());
  bytes.resize(size);
  return bytes;
}

std::filesystem::path logo_path(const TempDir& home, ByteView png) {
  return home / ".kalvex-qes" / "logos" / (hex::encode(crypto::sha256(png)) + ".png");
}

// With no image_ref the policy falls back to the emblem; with one, that picture is meant to take
// its place.
appearance::AppearancePolicy emblem_policy(std::optional<std::string> image_ref) {
  appearance::AppearancePolicy policy;
  policy.show_emblem = true;
  policy.image_ref = std::move(image_ref);
  policy.text_lines = {{"name", appearance::TextSource::Custom, "Ayşe", true}};
  return policy;
}

struct LogoStore : ::testing::Test {
  // Must stay above env, whose initializer reads home.path(); members are initialized in
  // declaration order.
  TempDir home{"logos"};
  EnvOverrides env{"HOME", home.path().string()};
};

TEST_F(LogoStore, KeepsOneFilePerImageAndReplacesATornOne) {
  const Bytes png = png_of_size(100);
  const auto first = store_signature_logo(base64::encode(png));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, logo_path(home, png).string());
  // The inode is compared because replacing the file by a rename would keep its name and content
  // but change its inode.
  struct stat before {};
  ASSERT_EQ(::stat(first->c_str(), &before), 0);
  EXPECT_EQ(store_signature_logo(base64::encode(png)), first);
  struct stat after {};
  ASSERT_EQ(::stat(first->c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // a matching file is left untouched

  // The first 20 bytes still include the whole PNG signature, so a check of the signature alone
  // would take this file for a good one.
  ASSERT_TRUE(file::write_all(*first, ByteView(png).first(20)));  // torn
  EXPECT_EQ(store_signature_logo(base64::encode(png)), first);
  EXPECT_EQ(file::read_all(*first).value(), png);
  // A single entry shows that neither the second store nor the repair left another file in the
  // folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / ".kalvex-qes" / "logos"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(LogoStore, RefusesWithTheUsersTexts) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
  // Ten bytes encode to 16 characters, the last two of them "=", so keeping 14 removes just the
  // padding.
  const std::string no_padding = base64::encode(png_of_size(10)).substr(0, 14);
  const std::pair<std::string, std::string> cases[] = {
      {no_padding, "Görsel çözümlenemedi."},
      {"!!!!", "Görsel çözümlenemedi."},
      {base64::encode(jpeg), "Görsel işlenemedi. Lütfen bir PNG veya JPG görsel seçin."},
      {base64::encode(png_of_size(7)), "Görsel işlenemedi. Lütfen bir PNG veya JPG görsel seçin."},
      {base64::encode(png_of_size(kMaxLogoSize + 1)),
       "Görsel çok büyük. Daha küçük bir dosya seçin."},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(store_signature_logo(text).error(), error);
  // The limit is inclusive: kMaxLogoSize bytes are stored, while one byte more was refused above.
  EXPECT_TRUE(store_signature_logo(base64::encode(png_of_size(kMaxLogoSize))));
}

TEST_F(LogoStore, DrawsOnlyLogosFromTheDataDirectory) {
  const Bytes png = png_of_size(64, 1);
  const std::string stored = store_signature_logo(base64::encode(png)).value();
  const auto assets = home / ".kalvex-qes" / "assets";
  ASSERT_TRUE(file::create_dirs(assets));
  ASSERT_TRUE(file::write_all(assets / "logo_1.png", png));
  ASSERT_TRUE(file::write_all(assets / "not safe.png", png));
  ASSERT_TRUE(file::write_all(home / "outside.png", png));
  // The link has a well-formed logo name inside the logos folder, and its target is a valid PNG.
  // What is left to refuse is that the target lies outside the data directory.
  const auto link = logo_path(home, png_of_size(64, 2));
  std::filesystem::create_symlink(home / "outside.png", link);
  ASSERT_TRUE(file::write_all(assets / "text.png", as_bytes(std::string_view("not a png"))));

  EXPECT_EQ(load_user_logo(stored), png);
  EXPECT_EQ(load_user_logo((assets / "logo_1.png").string()), png);
  // The path climbs out of logos but still ends in assets, so it is accepted: where it resolves to
  // counts, not its spelling.
  EXPECT_EQ(load_user_logo(home.path().string() + "/.kalvex-qes/logos/../assets/logo_1.png"), png);
  for (const auto& refused : {(home / "outside.png").string(), link.string(),
                              (assets / "not safe.png").string(), (assets / "text.png").string(),
                              (assets / "missing.png").string(), std::string("/etc/passwd")}) {
    EXPECT_EQ(load_user_logo(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(load_user_logo(std::nullopt), std::nullopt);
}

TEST_F(LogoStore, TheLogoTakesTheEmblemsPlace) {
  const appearance::CertView signer{"Ayşe Yılmaz", "Nitelikli ESHS"};
  const appearance::SigningTime now{time::system_now(), std::chrono::minutes(180)};
  const auto emblem = resolve_with_pictures(emblem_policy(std::nullopt), signer, now);
  EXPECT_EQ(emblem.image_bytes, appearance::emblem_png());

  const Bytes png = png_of_size(64, 3);
  const std::string stored = store_signature_logo(base64::encode(png)).value();
  EXPECT_EQ(resolve_with_pictures(emblem_policy(stored), signer, now).image_bytes, png);
  // A policy that names a picture shows that picture or none.
  ASSERT_TRUE(file::write_all(home / "outside.png", png));
  EXPECT_EQ(resolve_with_pictures(emblem_policy((home / "outside.png").string()), signer, now)
                .image_bytes,
            std::nullopt);
}

// Width and height of a PNG from its IHDR.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& base64_text) {
  // In a PNG the eight signature bytes are followed by the IHDR chunk's length and type, four
  // bytes each, which puts the width at offset 16 and the height at 20.
  const Bytes png = base64::decode(base64_text).value();
  const auto be32 = [&](std::size_t at) {
    // Each byte is widened to 32 unsigned bits before its shift; as a promoted int, a top byte of
    // 0x80 or more would overflow at << 24.
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
           std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST_F(LogoStore, PreviewDrawsAt300DpiWithinTheRenderersBounds) {
  const auto policy = emblem_policy(std::nullopt);
  // Points become pixels at 300/72: 120 pt gives 500 and 48 pt gives 200. A width of 0.1 pt is
  // about 0.4 pixels and is raised to 1.
  EXPECT_EQ(png_size(preview_appearance(policy, 120, 48).value()), std::make_pair(500u, 200u));
  EXPECT_EQ(png_size(preview_appearance(policy, 0.1, 48).value()).first, 1u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN compares false with every bound, so it gets a case of its own. 2000 pt would be about 8333
  // pixels wide, and 1500 by 1500 pt would be 6250 pixels on each side.
  const std::pair<double, double> refused[] = {{0.0, 48.0}, {120.0, -1.0},  {nan, 48.0},
                                               {inf, 48.0}, {2000.0, 48.0}, {1500.0, 1500.0}};
  for (const auto& [w, h] : refused) {
    EXPECT_EQ(preview_appearance(policy, w, h).error(), "Geçersiz önizleme boyutu.")
        << w << "x" << h;
  }
}

}  // namespace
}  // namespace kalvex::commands::sign

/*
 * Checks the reader of the update manifest, a JSON text that offers a version with optional notes,
 * a date and packages. The helper manifest assembles a valid text around the part under test, so
 * that a case can differ from a good manifest in one place. Unknown members and bad date strings
 * are tolerated, while missing or mistyped required members refuse the whole text.
 */
#include "core/update/manifest.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"

namespace kalvex::update {
namespace {

// The manifest carries a signature file as Base64; the reader hands back the decoded text, line
// end included.
const std::string kSignature = base64::encode(as_bytes(std::string_view("sig file\n")));

// A manifest with `extra` members after version and before packages.
std::string manifest(std::string_view extra, std::string_view packages = "") {
  // Empty packages stand for one valid AppImage entry. The text in extra is pasted in as it is, so
  // it has to end with its own comma.
  std::string package_members(packages);
  if (packages.empty()) {
    package_members = R"("appimage":{"url":"https://k.test/a","signature":")" + kSignature + "\"}";
  }
  return std::string(R"({"version":"0.3.10",)") + std::string(extra) + R"("packages":{)" +
         package_members + "}}";
}

TEST(Manifest, ReadsTheOfferAndItsDateAsWritten) {
  // The member "other" and the package "rpm" are unknown and are skipped, even though 7 is no
  // package object. The notes keep their spaces and line end.
  const auto read = read_manifest(
      manifest(R"("notes":"  yeni\n","pub_date":"2025-03-08T01:00:00+03:00","other":[1],)",
               R"("deb":{"url":"https://k.test/d","signature":")" + kSignature + R"("},"rpm":7)"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->version_text, "0.3.10");
  EXPECT_EQ(read->notes, "  yeni\n");
  // 01:00 at +03:00 on 8 March is 22:00 UTC on 7 March, so a conversion would show up as the day
  // before.
  EXPECT_EQ(read->date, "2025-03-08");  // not moved to UTC
  EXPECT_FALSE(read->appimage);
  ASSERT_TRUE(read->deb);
  EXPECT_EQ(read->deb->url, "https://k.test/d");
  EXPECT_EQ(read->deb->signature, "sig file\n");
}

TEST(Manifest, GivesNoDateForNoneOrAnInvalidOne) {
  // A date without a time and a thirteenth month both give no date, yet the offer stays usable.
  // The next test shows that a pub_date of the wrong JSON type does refuse the manifest.
  for (const char* extra : {"", R"("pub_date":null,)", R"("pub_date":"2025-03-07",)",
                            R"("pub_date":"2025-13-07T10:00:00Z",)"}) {
    const auto read = read_manifest(manifest(extra));
    ASSERT_TRUE(read) << extra << read.error();
    EXPECT_FALSE(read->date) << extra;
  }
  EXPECT_EQ(read_manifest(manifest(R"("pub_date":"2025-03-07T10:00:00Z",)"))->date, "2025-03-07");
}

TEST(Manifest, RefusesWhatIsMissingMistypedOrUnsafe) {
  const std::string good_appimage =
      R"("appimage":{"url":"https://k.test/a","signature":")" + kSignature + "\"}";
  // The first string is only a label for the failure message. The nested duplicate repeats an
  // identical entry, so it is the repetition that is refused and not a conflict between values.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"no version", R"({"packages":{}})"},
      {"null version", R"({"version":null,"packages":{}})"},
      {"numeric version", R"({"version":3,"packages":{}})"},
      {"not SemVer", R"({"version":"v0.3.10","packages":{}})"},
      {"no packages", R"({"version":"0.3.10"})"},
      {"null packages", R"({"version":"0.3.10","packages":null})"},
      {"packages an array", R"({"version":"0.3.10","packages":[]})"},
      {"duplicate key", R"({"version":"0.3.10","version":"0.3.11","packages":{}})"},
      {"duplicate nested key", manifest("", good_appimage + "," + good_appimage)},
      {"notes a number", manifest(R"("notes":1,)")},
      {"pub_date a number", manifest(R"("pub_date":20250307,)")},
      {"package a string", manifest("", R"("deb":"https://k.test/d")")},
      {"http package",
       manifest("", R"("deb":{"url":"http://k.test/d","signature":"")" + kSignature + "\"}")},
      {"no signature", manifest("", R"("deb":{"url":"https://k.test/d"})")},
      {"signature not Base64", manifest("", R"("deb":{"url":"https://k.test/d","signature":"@"})")},
  };
  for (const auto& [what, body] : cases) EXPECT_FALSE(read_manifest(body)) << what;
}

TEST(Manifest, RefusesABodyOneByteOverTheLimit) {
  const auto padded = [&](std::size_t size) {
    // The length of the same manifest with empty notes is taken off, and each "n" adds one byte,
    // so the result is exactly size bytes long. The size has to be at least that of the empty
    // form, or the unsigned subtraction would wrap.
    std::string notes(size - manifest(R"("notes":"",)").size(), 'n');
    return manifest(R"("notes":")" + notes + "\",");
  };
  // The limit itself is still accepted; the first refused size is one byte more.
  EXPECT_TRUE(read_manifest(padded(kManifestLimit)));
  EXPECT_FALSE(read_manifest(padded(kManifestLimit + 1)));
}

}  // namespace
}  // namespace kalvex::update

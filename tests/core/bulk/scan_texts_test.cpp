/*
 * Checks three small text rules used around a batch: spotting an encrypted PDF from its raw bytes,
 * turning a PDF text string into UTF-8, and remembering which paths the current run may reveal.
 * The first two depend on their input alone and are driven by tables. The third goes through free
 * functions that share state between calls, so the order of its steps matters: paths are added,
 * looked up, and forgotten when begin_run is called.
 */
#include <gtest/gtest.h>

#include "core/bulk/encryption_sniff.hpp"
#include "core/bulk/pdf_text_string.hpp"
#include "core/bulk/revealable_paths.hpp"

namespace kalvex::bulk {
namespace {

using namespace std::string_view_literals;

TEST(LooksEncrypted, FindsOnlyAnIndirectReferenceAfterTheName) {
  // A match needs the name, white space, two numbers and an R, each set apart by white space, and
  // NUL counts as such. The literal with NULs is split because \05 would be read as one octal
  // escape, and it needs sv since a plain C string ends at its first NUL.
  const std::pair<std::string_view, bool> cases[] = {
      {"trailer <</Encrypt 5 0 R>>", true},
      {"/Encrypt\n12\r\n0\tR", true},
      {"/Encrypt\0"
       "5\0"
       "0\0R"sv,
       true},
      {"/Encrypt<</Filter/Standard>> /Encrypt 7 0 R", true},  // the second one counts
      {"/Encrypt <</Filter/Standard>>", false},
      {"/EncryptMetadata false", false},
      {"/Encrypt 5 0", false},  // ends before the R
      {"/Encrypt 5 R", false},
      {"/Encrypt5 0 R", false},
      {"/Encrypt 5 0 Q", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(pipeline::looks_encrypted(as_bytes(text)), expected) << text;
  }
}

TEST(DecodePdfTextString, ReadsUtf16AfterTheMarkAndLatin1Otherwise) {
  // FE FF selects big-endian UTF-16. The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 =
  // U+1F600. A lone surrogate becomes U+FFFD, and the unit after it is still read. FF FE is not
  // taken as a mark.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xFE\xFF\x00\x41\x00\x42"sv, "AB"},
      {"\xE9", "\xC3\xA9"},
      {"", ""},
      {"\xFE", "\xC3\xBE"},
      {"\xFE\xFF", ""},
      {"\xFE\xFF\x00\x41\x00"sv, "A"},                   // odd byte dropped
      {"\xFE\xFF\xD8\x3D\xDE\x00"sv, "\xF0\x9F\x98\x80"},  // a pair
      {"\xFE\xFF\xD8\x3D\x00\x41"sv,
       "\xEF\xBF\xBD"
       "A"},                                 // lone high
      {"\xFE\xFF\xDE\x00"sv, "\xEF\xBF\xBD"},  // lone low
      {"\xFF\xFE\x41\x00"sv,
       "\xC3\xBF\xC3\xBE"
       "A\0"sv},  // no mark: Latin-1
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(scan::decode_pdf_text_string(bytes), expected);
  }
}

TEST(RevealablePaths, KnowsOnlyWhatTheCurrentRunAddedByItsDisplayText) {
  // add_output records the file and its direct parent folder but no folder further up; add records
  // just the given path.
  revealable::add_output("/tmp/run-a/imzali/rapor_imzali.pdf");
  revealable::add("/tmp/run-a/\xFF/hatali");
  EXPECT_TRUE(revealable::contains("/tmp/run-a/imzali/rapor_imzali.pdf"));
  EXPECT_TRUE(revealable::contains("/tmp/run-a/imzali"));
  // A path is looked up by its display text, in which the bad byte FF has become U+FFFD. The match
  // is exact: a trailing slash or a .. part makes it fail, even where it leads to the same folder.
  EXPECT_TRUE(revealable::contains("/tmp/run-a/\xEF\xBF\xBD/hatali"));
  EXPECT_FALSE(revealable::contains("/tmp/run-a"));
  EXPECT_FALSE(revealable::contains("/tmp/run-a/imzali/"));
  EXPECT_FALSE(revealable::contains("/tmp/run-a/imzali/../imzali"));

  revealable::begin_run();
  revealable::add("/tmp/run-b/hatali");
  EXPECT_FALSE(revealable::contains("/tmp/run-a/imzali/rapor_imzali.pdf"));
  EXPECT_FALSE(revealable::contains("/tmp/run-a/imzali"));
  EXPECT_TRUE(revealable::contains("/tmp/run-b/hatali"));
}

}  // namespace
}  // namespace kalvex::bulk

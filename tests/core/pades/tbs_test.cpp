/*
 * Follows a signature from an input PDF to the finished container. prepare_tbs appends a revision
 * with an empty contents window, hashes what lies outside that window into the signed attributes
 * and returns the hash a key has to sign; build_content_info_der then wraps signature and
 * certificates, and write_cms_into_revision fills the window. The tests build small PDFs as text
 * and check the appended objects, numbers and offsets directly. Picture drawing, turning and
 * encoding are tested on their own, and prepare_appended_tbs is held against prepare_tbs as its
 * reference.
 */
#include "core/pades/tbs.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "core/pades/appearance_drawing.hpp"
#include "core/pades/cms_builder.hpp"
#include "core/pades/picture.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/pdf/document.hpp"
#include "platform/zlib/inflate.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_builder.hpp"
#include "tests/support/software_key.hpp"

namespace kalvex::pades {
namespace {

// 07:15 UTC with Turkey's offset of three hours is 10:15 local time, the value expected in the
// signature's /M entry.
const SigningTime kTime{time::parse_rfc3339("2026-12-19T07:15:00Z").value(), time::kTurkeyOffset};

const Bytes& signer_cert() {
  static const Bytes cert = testing::read_file(testing::pki_fixtures() / "signer.der");
  return cert;
}

// Builds a one-page PDF whose catalog, page tree and page are objects 1, 2 and 3, so entries in
// more become 4, 5 and so on. Tests rely on these numbers when they write references or expect new
// object numbers. The size argument lets a test give a trailer /Size that does not match the
// objects.
std::string letter_pdf(const std::string& catalog_extra = "", const std::string& page_extra = "",
                       std::vector<std::string> more = {}, std::size_t size = 0) {
  std::vector<std::string> bodies{
      "<</Type/Catalog/Pages 2 0 R" + catalog_extra + ">>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]" + page_extra + ">>"};
  bodies.insert(bodies.end(), more.begin(), more.end());
  return testing::build_pdf(bodies, "", size);
}

struct Drawn {
  std::uint32_t width = 0, height = 0;
};

// Returns an all-white opaque picture. When seen is not null it receives the size last asked for
// and has to outlive the drawer.
DrawSignature plain_drawer(Drawn* seen) {
  return [seen](std::uint32_t w, std::uint32_t h) {
    if (seen) *seen = {w, h};
    return RgbaPicture{w, h, Bytes(std::size_t{w} * h * 4, 0xFF)};
  };
}

// The page counts from 0 here, while error messages count from 1. The rectangle is given as
// fractions of the page as shown, so a rotation changes its size in points.
PlacementInput placement(std::uint64_t page = 0, std::uint32_t rotate = 0) {
  return PlacementInput{std::nullopt, page, {0.1, 0.1, 0.3, 0.1}, {612, 792, rotate, 0, 0}};
}

// Uses the fixture certificate, no chain and the fixed time. A null drawer asks for an invisible
// signature.
Result<Tbs> prepare(const std::string& pdf, const PlacementInput& where, const DrawSignature& draw,
                    bool want_timestamp = false) {
  return prepare_tbs(as_bytes(pdf), where, draw, signer_cert(), {}, kTime, want_timestamp);
}

std::string text(const Bytes& b) { return std::string(as_text(b)); }

// Pads to 34 characters, enough for the leading zero, three ten-digit numbers and the spaces
// between them. The fixed width lets the numbers be filled in without moving the offsets they
// describe: "0 1000 33770 500" has 16 characters and gets 18 spaces.
std::string sig_dict_range(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::string t = "0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
  t.resize(34, ' ');
  return t;
}

TEST(PrepareTbs, ByteRangeCoversAllButTheContentsWindowAndIsHashedIntoTheAttributes) {
  const std::string input = letter_pdf();
  for (const bool want_timestamp : {false, true}) {
    auto tbs = prepare(input, placement(), nullptr, want_timestamp);
    ASSERT_TRUE(tbs) << display(tbs.error());
    const auto [zero, a, b, c] = tbs->byte_range;
    EXPECT_EQ(zero, 0u);
    // Two hex digits per container byte plus the two brackets: 2 * 16384 + 2 = 32770, and twice
    // the room, 2 * 32768 + 2 = 65538, when a timestamp is wanted.
    EXPECT_EQ(tbs->contents_len, want_timestamp ? 65538u : 32770u);
    EXPECT_EQ(a, tbs->contents_offset);
    EXPECT_EQ(a + tbs->contents_len, b);
    EXPECT_EQ(b + c, tbs->pdf.size());
    EXPECT_EQ(tbs->pdf[a], '<');
    EXPECT_EQ(tbs->pdf[b - 1], '>');
    // The window still holds just zeros at this stage, since the signature depends on the hash
    // computed here.
    EXPECT_TRUE(std::all_of(tbs->pdf.begin() + a + 1, tbs->pdf.begin() + b - 1,
                            [](std::uint8_t ch) { return ch == '0'; }));
    const std::string padded = sig_dict_range(a, b, c);
    EXPECT_NE(text(tbs->pdf).find("/ByteRange [" + padded + "]"), std::string::npos);
    EXPECT_EQ(text(tbs->pdf).substr(0, input.size()), input);

    // Rebuilds the covered bytes independently. Their digest must sit in the signed attributes,
    // and the hash to sign is in turn taken over those attributes, so the signature binds the
    // document through two steps.
    Bytes ranges(tbs->pdf.begin(), tbs->pdf.begin() + a);
    ranges.insert(ranges.end(), tbs->pdf.begin() + b, tbs->pdf.end());
    const std::string digest_attr = "0420" + hex::encode(crypto::sha256(ranges));
    EXPECT_NE(hex::encode(tbs->signed_attrs_der).find("06092a864886f70d0109043122" + digest_attr),
              std::string::npos);
    EXPECT_EQ(tbs->hash, crypto::sha256(tbs->signed_attrs_der));
    EXPECT_NE(text(tbs->pdf).find("/M(D:20261219101500+03'00')"), std::string::npos);
  }
}

TEST(PrepareTbs, NumbersNewObjectsFromTheLargerOfSizeAndTheHighestObject) {
  const std::string sized = letter_pdf("", "", {}, 40);
  auto visible = prepare(sized, placement(), plain_drawer(nullptr));
  ASSERT_TRUE(visible) << display(visible.error());
  const std::string v = text(visible->pdf);
  // With /Size 40 the first free number is 40. The visible signature adds six objects, 40 to 45,
  // which gives the new /Size 46; the invisible one adds two, the signature as 40 and its field as
  // 41, which gives 42.
  for (int n = 40; n <= 45; ++n)
    EXPECT_NE(v.find("\n" + std::to_string(n) + " 0 obj\n"), std::string::npos) << n;
  EXPECT_NE(v.find("<</Size 46/Root 1 0 R"), std::string::npos);
  auto invisible = prepare(sized, placement(), nullptr);
  ASSERT_TRUE(invisible);
  EXPECT_NE(text(invisible->pdf).find("<</Size 42/Root 1 0 R"), std::string::npos);
  EXPECT_NE(text(invisible->pdf).find("/V 40 0 R/T(Kalvex_Signature_1)/P 3 0 R/F 132"),
            std::string::npos);

  // A /Size below the stored objects must not reuse their numbers.
  const std::string understated = letter_pdf("", "", {"<</Unused true>>", "<</Unused true>>"}, 3);
  // The objects run up to 5 although /Size says 3, so the new ones are 6 and 7 and the new /Size
  // is 8. Starting from 3 would replace the page.
  auto clash = prepare(understated, placement(), nullptr);
  ASSERT_TRUE(clash);
  EXPECT_NE(text(clash->pdf).find("<</Size 8/Root"), std::string::npos);
}

TEST(PrepareTbs, RefusesWhatItCannotSignFaithfully) {
  struct Case {
    std::string pdf;
    PlacementInput where;
    std::string_view error;
  };
  // Not-a-number fails ordinary comparisons, so a plain range test could let it through; it needs
  // a refusal of its own.
  PlacementInput nan_placement = placement();
  nan_placement.rect_fraction.w = std::numeric_limits<double>::quiet_NaN();
  const Bytes encrypted = testing::read_file(testing::pdf_fixtures() / "encrypted.pdf");
  const Case cases[] = {
      {letter_pdf(), placement(1),
       "pades: could not parse input PDF: page 2 not found (the document has 1 pages)"},
      {letter_pdf(), nan_placement,
       "pades: could not parse input PDF: placement holds a number that is not finite"},
      {std::string(as_text(encrypted)), placement(),
       "pades: could not parse input PDF: encrypted documents cannot be signed"},
      {testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"}),
       placement(), "pades: could not parse input PDF: no page found"},
      {"%PDF-1.7\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type/Pages/Kids[3 0 "
       "R]/Count 1>>\nendobj\n3 0 obj\n<</Type/Page/Parent 2 0 R>>\nendobj\ntrailer\n<</Root 1 0 "
       "R>>\n%%EOF\n",
       placement(), "pades: could not parse input PDF: previous startxref not found"},
  };
  for (const auto& c : cases) {
    auto tbs = prepare(c.pdf, c.where, nullptr);
    ASSERT_FALSE(tbs) << c.error;
    EXPECT_EQ(display(tbs.error()), c.error);
  }
  // Called directly because prepare supplies the usual certificate. The error kinds are checked to
  // show that the certificate is refused as a signing matter and not as a PDF that could not be
  // parsed.
  const Bytes ec_cert = testing::read_file(testing::pki_fixtures() / "signer-ec.der");
  auto ec = prepare_tbs(as_bytes(letter_pdf()), placement(), nullptr, ec_cert, {}, kTime, false);
  ASSERT_FALSE(ec);
  EXPECT_EQ(ec.error().kind, PadesErrorKind::Sign);
  EXPECT_EQ(ec.error().sign.kind, SignErrorKind::Crypto);
}

TEST(PrepareTbs, VisiblePictureIsDrawnAtShownSizeAndTurnedWithThePage) {
  Drawn drawn;
  auto tbs = prepare(letter_pdf("", "/Rotate 90"), placement(0, 90), plain_drawer(&drawn));
  ASSERT_TRUE(tbs) << display(tbs.error());
  // Turned by 90 degrees the page is shown 792 wide and 612 high, so the box is 237.6 by 61.2
  // points. At 300 pixels per 72 points that makes 990 by 255 pixels.
  EXPECT_EQ(drawn.width, 990u);
  EXPECT_EQ(drawn.height, 255u);
  const std::string t = text(tbs->pdf);
  // The drawer works upright, as the reader sees it. The stored image is then turned, so width and
  // height swap here, and the box and rectangle use the page's own unrotated axes.
  EXPECT_NE(t.find("/Width 255/Height 990/"), std::string::npos);
  EXPECT_NE(t.find("/BBox [0 0 61.2 237.6]"), std::string::npos);
  EXPECT_NE(t.find("/Rect[61.2 79.2 122.4 316.8]"), std::string::npos);

  // Zero width and a height of 0.0792 points both come to less than a pixel. The size is held at
  // one pixel at least, so the drawer is not asked for an empty picture.
  PlacementInput tiny = placement();
  tiny.rect_fraction.w = 0;
  tiny.rect_fraction.h = 0.0001;
  ASSERT_TRUE(prepare(letter_pdf(), tiny, plain_drawer(&drawn)));
  EXPECT_EQ(drawn.width, 1u);
  EXPECT_EQ(drawn.height, 1u);
}

TEST(PrepareTbs, ResolvedAppearanceAloneDecidesVisibility) {
  // With no drawer involved, the appearance's content decides: a default one yields an empty
  // rectangle, and a title alone yields a picture. Its 183.6 by 79.2 points give 765 by 330
  // pixels.
  appearance::ResolvedAppearance blank;
  auto invisible =
      prepare_tbs(as_bytes(letter_pdf()), placement(), blank, signer_cert(), {}, kTime, false);
  ASSERT_TRUE(invisible);
  EXPECT_NE(text(invisible->pdf).find("/Rect[0 0 0 0]"), std::string::npos);
  appearance::ResolvedAppearance titled;
  titled.title = "Elektronik İmza";
  auto visible =
      prepare_tbs(as_bytes(letter_pdf()), placement(), titled, signer_cert(), {}, kTime, false);
  ASSERT_TRUE(visible) << display(visible.error());
  EXPECT_NE(text(visible->pdf).find("/Width 765/Height 330/"), std::string::npos);
}

TEST(PictureTurn, QuarterTurnsKeepTheTopLeftCornerReadable) {
  // 2 x 1 picture: A B. Turned counter-clockwise: B above A; clockwise: A above B.
  const Bytes ab{'A', 'A', 'A', 'B', 'B', 'B'};
  struct Case {
    std::uint32_t rotate;
    std::string_view pixels;
    std::uint32_t width, height;
  };
  // A page turned clockwise needs its picture turned the other way to read upright. For 90 and 180
  // degrees the bytes come out the same, so the dimensions are what tells these cases apart; 450
  // acts as 90.
  const Case cases[] = {{0, "AAABBB", 2, 1},
                        {90, "BBBAAA", 1, 2},
                        {180, "BBBAAA", 2, 1},
                        {270, "AAABBB", 1, 2},
                        {450, "BBBAAA", 1, 2}};
  for (const auto& c : cases) {
    Bytes rgb = ab;
    std::uint32_t w = 2, h = 1;
    // Pixels, width and height are changed in place, so each case starts from fresh copies.
    turn_for_rotation(rgb, w, h, c.rotate);
    EXPECT_EQ(text(rgb), c.pixels) << c.rotate;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(EncodePicture, TheStreamHoldsTheDrawnColoursRowByRowWithoutAlpha) {
  // 3 x 2 pixels in which every byte differs, alpha included.
  const DrawSignature draw = [](std::uint32_t w, std::uint32_t h) {
    Bytes rgba(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i);
    return RgbaPicture{w, h, std::move(rgba)};
  };
  const auto encoded = encode_picture(draw, 3, 2, 0);
  ASSERT_TRUE(encoded) << display(encoded.error());
  EXPECT_EQ(encoded->width, 3u);
  EXPECT_EQ(encoded->height, 2u);
  // Past the stream's two header bytes, its deflate data; one byte more is
  // asked for than expected, to see a longer picture.
  const auto rgb = zlib::inflate_raw(ByteView(encoded->compressed_rgb).subspan(2), 19);
  ASSERT_TRUE(rgb);
  // The drawn bytes count from 0 to 23. Every fourth one, 3, 7, 11, 15, 19 and 23, is alpha and
  // must be gone, which leaves 18 bytes.
  const Bytes expected{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22};
  EXPECT_EQ(*rgb, expected);
}

TEST(PrepareTbs, RewritesFormCatalogAndPageAsEachKindOfAcroFormNeeds) {
  const std::string indirect =
      letter_pdf("/AcroForm 4 0 R", "/Annots 5 0 R",
                 {"<</Fields[]/DA(/Helv 0 Tf)>>", "[6 0 R]", "<</Subtype/Link/Rect[0 0 1 1]>>"});
  // Returns the number and generation of the objects in the appended part, in file order, despite
  // its name.
  auto count_objects = [](const Tbs& tbs, std::size_t input_size) {
    const std::string appended = text(tbs.pdf).substr(input_size);
    std::vector<std::string> heads;
    for (std::size_t at = appended.find(" obj\n"); at != std::string::npos;
         at = appended.find(" obj\n", at + 1)) {
      // For an object at the very start of the appended text no line end is found. The result npos
      // then wraps to 0 when 1 is added, so the head is still cut correctly.
      const std::size_t line = appended.rfind('\n', at);
      heads.push_back(appended.substr(line + 1, at - line - 1));
    }
    return heads;
  };
  auto invisible = prepare(indirect, placement(), nullptr);
  ASSERT_TRUE(invisible);
  // The form is an object of its own, so it is rewritten and the catalog stays as it is. The
  // annotation array in object 5 is not rewritten: its entries move into the page, with field 8
  // added at the end.
  EXPECT_EQ(count_objects(*invisible, indirect.size()),
            (std::vector<std::string>{"4 0", "3 0", "7 0", "8 0"}));
  EXPECT_NE(text(invisible->pdf).find("/Fields [8 0 R]/SigFlags 3"), std::string::npos);
  EXPECT_NE(text(invisible->pdf).find("/Annots [6 0 R 8 0 R]"), std::string::npos);
  auto visible = prepare(indirect, placement(), plain_drawer(nullptr));
  ASSERT_TRUE(visible);
  EXPECT_EQ(
      count_objects(*visible, indirect.size()),
      (std::vector<std::string>{"4 0", "1 0", "3 0", "9 0", "11 0", "12 0", "10 0", "7 0", "8 0"}));

  // A catalog entry under the empty name and one in an indirect /Dests are dropped.
  const std::string messy =
      letter_pdf("/Dests 4 0 R/ 5 0 R", "", {"<</A [3 0 R /Fit]/ [3 0 R /Fit]>>", "<<>>"});
  auto cleaned = prepare(messy, placement(), nullptr);
  ASSERT_TRUE(cleaned);
  // Object 4 is rewritten without its empty name, followed by the catalog. The input has five
  // objects, so the signature is 6 and the field 7, and with no form present a new one goes
  // directly into the catalog.
  const std::string appended = text(cleaned->pdf).substr(messy.size());
  EXPECT_TRUE(appended.starts_with("4 0 obj\n<</A [3 0 R /Fit]>>\nendobj\n1 0 obj\n"));
  const std::string catalog = appended.substr(appended.find("1 0 obj\n"));
  EXPECT_EQ(catalog.find("/ "), std::string::npos);
  EXPECT_NE(catalog.find("/Dests 4 0 R"), std::string::npos);
  EXPECT_NE(catalog.find("/AcroForm <</Fields [7 0 R]/SigFlags 3>>>>\nendobj"), std::string::npos);
}

TEST(PrepareTbs, ObjectsStoredWithAGenerationKeepIt) {
  const Bytes form = testing::read_file(testing::pdf_fixtures() / "form.pdf");
  auto tbs = prepare_tbs(form, placement(), nullptr, signer_cert(), {}, kTime, false);
  ASSERT_TRUE(tbs) << display(tbs.error());
  const std::string appended = text(tbs->pdf).substr(form.size());
  // The page is stored as object 3 with generation 1. Its new copy, the cross-reference entry and
  // the field's /P must all carry that generation, or existing references to the page would not
  // reach the rewritten object.
  EXPECT_NE(appended.find("\n3 1 obj\n"), std::string::npos);
  EXPECT_NE(appended.find(" 00001 n \n"), std::string::npos);
  EXPECT_NE(appended.find("/P 3 1 R"), std::string::npos);
  EXPECT_NE(appended.find("/T(Kalvex_Signature_5)"), std::string::npos);
}

TEST(WriteCms, FillsTheWindowAndRefusesAContainerOneByteTooLarge) {
  auto tbs = prepare(letter_pdf(), placement(), nullptr);
  ASSERT_TRUE(tbs);
  // 16384 bytes become 32768 digits and fill the window to the last one, with the brackets left in
  // place. The file length must not change, because the byte range is already part of what was
  // hashed.
  const Bytes exact(16384, 0xAB);
  auto written = write_cms_into_revision(tbs->pdf, tbs->contents_offset, tbs->contents_len, exact);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), tbs->pdf.size());
  EXPECT_EQ(text(*written).substr(tbs->contents_offset, 5), "<abab");
  EXPECT_EQ((*written)[tbs->contents_offset + tbs->contents_len - 1], '>');

  auto over =
      write_cms_into_revision(tbs->pdf, tbs->contents_offset, tbs->contents_len, Bytes(16385));
  ASSERT_FALSE(over);
  EXPECT_EQ(display(over.error()),
            "pades: signature container too small (need 16385 bytes, have 16384)");
  // The window would start at the last byte and run nine bytes past the end, so it is refused
  // although the container itself is small enough.
  EXPECT_FALSE(write_cms_into_revision(tbs->pdf, tbs->pdf.size() - 1, 10, Bytes(1)));
}

TEST(CmsBuilder, ChecksTheSignatureAndTheInputsBeforeAssembling) {
  auto tbs = prepare(letter_pdf(), placement(), nullptr);
  ASSERT_TRUE(tbs);
  auto key = testing::SoftwareKey::load(testing::pki_fixtures() / "signer.key");
  ASSERT_TRUE(key);
  const Bytes signature = key->sign_digest(tbs->hash).value();
  const Bytes inter = testing::read_file(testing::pki_fixtures() / "intermediate.der");

  auto cms =
      cms_builder::build_content_info_der(tbs->signed_attrs_der, signature, signer_cert(), {inter});
  ASSERT_TRUE(cms) << display(cms.error());

  // One flipped bit is reported as a signature mismatch, not as an assembly failure, which shows
  // that the signature is checked against the certificate first.
  Bytes wrong = signature;
  wrong[10] ^= 1;
  auto mismatch =
      cms_builder::build_content_info_der(tbs->signed_attrs_der, wrong, signer_cert(), {});
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(display(mismatch.error()),
            "crypto operation failed: signature does not verify with the signer certificate's "
            "public key");

  // The signer's certificate is put into the set without being listed in the chain, so naming it
  // there as well makes a duplicate.
  auto repeated = cms_builder::build_content_info_der(tbs->signed_attrs_der, signature,
                                                      signer_cert(), {inter, signer_cert()});
  ASSERT_FALSE(repeated);
  EXPECT_EQ(display(repeated.error()),
            "pades: CMS assembly failed: cert set (chain): duplicate SET OF member");

  // The extended attributes are signed anew so that the signature check passes; the refusal then
  // has to come from parsing them, where the extra byte stands out.
  Bytes longer = tbs->signed_attrs_der;
  longer.push_back(0);
  const Bytes longer_signature = key->sign_digest(crypto::sha256(longer)).value();
  auto reparse = cms_builder::build_content_info_der(longer, longer_signature, signer_cert(), {});
  ASSERT_FALSE(reparse);
  EXPECT_EQ(display(reparse.error()),
            "pades: CMS assembly failed: signed-attrs re-parse: trailing bytes after element");
}

}  // namespace
}  // namespace kalvex::pades

namespace kalvex::pades {
namespace {

TEST(PrepareAppendedTbs, GivesTheSameRevisionWithoutTheSourceAndTheSameHash) {
  // A source with and without a final line end: the LF the revision adds
  // belongs to what follows the source.
  for (const std::string& input : {letter_pdf(), letter_pdf().substr(0, letter_pdf().size() - 1)}) {
    for (const bool visible : {false, true}) {
      const DrawSignature draw = visible ? plain_drawer(nullptr) : nullptr;
      auto whole = prepare(input, placement(), draw);
      ASSERT_TRUE(whole) << display(whole.error());
      // The hasher is fed the source exactly and then moved into the call, which continues it with
      // the appended bytes. Any other state would give a digest that does not match the whole
      // file.
      crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
      hasher.update(as_bytes(input));
      auto appended = prepare_appended_tbs(as_bytes(input), std::move(hasher), placement(), draw,
                                           signer_cert(), {}, kTime, false);
      ASSERT_TRUE(appended) << display(appended.error());
      EXPECT_EQ(appended->prefix_len, input.size());
      // The result's bytes leave out the source, but its offsets still count from the start of the
      // whole file, as the equal byte range and contents offset show.
      EXPECT_EQ(text(appended->pdf), text(whole->pdf).substr(input.size()));
      EXPECT_EQ(appended->hash, whole->hash);
      EXPECT_EQ(appended->byte_range, whole->byte_range);
      EXPECT_EQ(appended->contents_offset, whole->contents_offset);

      // The same title scan made ahead by the caller changes nothing.
      crypto::Hasher again(crypto::DigestAlgorithm::Sha256);
      // A new hasher is needed because the first was given away by the move.
      again.update(as_bytes(input));
      auto scanned_ahead =
          prepare_appended_tbs(as_bytes(input), std::move(again), placement(), draw, signer_cert(),
                               {}, kTime, false, incremental::scan_raw_titles(as_bytes(input)));
      ASSERT_TRUE(scanned_ahead) << display(scanned_ahead.error());
      EXPECT_EQ(scanned_ahead->pdf, appended->pdf);
    }
  }
}

TEST(PrepareAppendedTbs, NamesTheFieldAfterTheScanMadeAhead) {
  crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
  hasher.update(as_bytes(letter_pdf()));
  // The source holds no signature field, so a scan of its own would lead to number 1. Getting 42
  // shows that the caller's result, 41, is used as given; a caller therefore has to scan the same
  // source it passes in.
  auto tbs = prepare_appended_tbs(as_bytes(letter_pdf()), std::move(hasher), placement(), nullptr,
                                  signer_cert(), {}, kTime, false, incremental::RawTitleScan{41});
  ASSERT_TRUE(tbs) << display(tbs.error());
  EXPECT_NE(text(tbs->pdf).find("/T(Kalvex_Signature_42)"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::pades

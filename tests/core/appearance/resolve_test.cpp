/*
 * Tests the path from a signing policy to the texts, image and layout values drawn for a
 * signature. The small helpers come first: splitting a distinguished name, taking initials,
 * filling placeholders and Unicode case and white space. resolve then combines a policy, a
 * CertView and a date, and resolve_or_default adds the caller's image and puts a standard
 * appearance in place of a result that would show nothing. kSigner, kDate and the line builders
 * feed the later tests, so a change to them shifts many expected texts.
 */
#include "core/appearance/resolve.hpp"

#include <gtest/gtest.h>

#include "core/appearance/signer_text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance {
namespace {

using std::chrono::March;
using namespace std::chrono_literals;

TEST(CertView, SplitsDistinguishedNamesAtUnescapedCommasOnly) {
  struct Case {
    std::string_view subject;
    std::string_view name;
  };
  // CN is preferred and O is the fallback, but a CN that is present and empty still wins, so
  // "CN=,O=Kurum" gives "". An escaped comma stays in the value with its backslash, while in
  // CN=A\\,O=X the backslash itself is escaped and the comma does split. Spaces before a key are
  // ignored, spaces before the equals sign spoil the match, and a value loses its trailing spaces
  // but keeps the leading ones. In "aşk" a cut after two bytes, the length of CN, falls inside ş,
  // and the search must still reach CN=Y.
  const Case cases[] = {
      {"CN=Ad Soyad,O=Kurum,C=TR", "Ad Soyad"},
      {"O=Kurum,C=TR", "Kurum"},
      {"C=TR,SERIALNUMBER=1", ""},
      {"cn=Ad", "Ad"},
      {"CN =Ad,O=Kurum", "Kurum"},
      {"CNX=Ad", ""},
      {"CN=Soyad\\, Ad,O=X", "Soyad\\, Ad"},
      {"CN=A\\\\,O=X", "A\\\\"},
      {"CN=A+SERIALNUMBER=1,O=X", "A+SERIALNUMBER=1"},
      {"CN=,O=Kurum", ""},
      {"CN=  Ad  , O=X", "  Ad"},
      {" CN=İlk,CN=İkinci", "İlk"},
      {"", ""},
      {"O=X,aşk,CN=Y", "Y"},
      {"O=X,\xc5\x9f=z", "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CertView::from_dn(c.subject, "").name, c.name) << c.subject;
  }
  EXPECT_EQ(CertView::from_dn("CN=A", "CN=Nitelikli ESHS,O=Kurum").eshs_issuer, "Nitelikli ESHS");
  EXPECT_EQ(extract_rdn("O=X,\xc5\x9f=z", "\xc5"), std::nullopt);  // stops inside a character
}

TEST(SignerText, InitialsFollowTurkishAndFullUpperCasing) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> initials;
  };
  // The first and the last word count, so "Ad Orta Soyad" gives AS and a single word gives one
  // initial, not the same one twice. The dotted i becomes İ and the dotless ı becomes I. Full
  // upper-casing may lengthen a letter: ß turns into SS, which makes "ßen öz" three letters long.
  // A name made of white space, Unicode spaces included, has no initials at all, which differs
  // from an empty string.
  const Case cases[] = {
      {"ilk ışık", "İI"},  {"Ad Orta Soyad", "AS"},
      {"  ad \t", "A"},    {" \u00a0\u3000", std::nullopt},
      {"", std::nullopt},  {"ßen öz", "SSÖ"},
      {"çağrı şen", "ÇŞ"}, {"ǆemal", "Ǆ"},
      {"ﬁliz", "FI"},
  };
  for (const Case& c : cases) {
    const auto got = initials(c.name);
    if (c.initials) {
      EXPECT_EQ(got, std::string(*c.initials)) << c.name;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.name;
    }
  }
  EXPECT_EQ(first_grapheme_upper(""), "");
  // ŉ has no single capital, so its upper case is two characters, ʼ and N. The x lies past the
  // first grapheme and is left out.
  EXPECT_EQ(first_grapheme_upper("ŉx"), "ʼN");
}

TEST(SignerText, EmailKeysAndPlaceholders) {
  // Keys match in any letter case, but as a whole and without trimming: " mail" and "mails" are
  // refused below.
  for (std::string_view key : {"mail", "Email", "EPOSTA", "e_posta", "E-Posta"}) {
    EXPECT_TRUE(is_email_key(key)) << key;
  }
  for (std::string_view key : {" mail", "e-mail", "mails", ""})
    EXPECT_FALSE(is_email_key(key)) << key;

  // The signer's name and the issuer hold placeholders of their own to pin the order of
  // replacement. The signer name goes in before the date, so the {sign_date} it brings is filled
  // too. The issuer goes in after the signer name, so its {signer_name} stays as plain text.
  const CertView view{"Ad {sign_date}", "{signer_name} ESHS"};
  EXPECT_EQ(fill_template("{signer_name} / {eshs_issuer} / {sign_date}", view, "2025-03-07"),
            "Ad 2025-03-07 / {signer_name} ESHS / 2025-03-07");
}

TEST(UnicodeData, WhiteSpaceAndUpperCase) {
  for (char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00a0', U'\u2007', U'\u202f', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // The zero width space, U+FEFF and U+180E may look blank, but they do not have the Unicode
  // White_Space property, so trimming must leave them in place.
  for (char32_t c : {U'a', U'\u200b', U'\ufeff', U'\u180e'}) EXPECT_FALSE(is_white_space(c));
  EXPECT_EQ(to_upper_full(U'ß'), U"SS");
  EXPECT_EQ(to_upper_full(U'ğ'), U"Ğ");
  EXPECT_EQ(to_upper_full(U'ÿ'), U"Ÿ");
  // No single capital exists for this letter, so the result is a capital iota followed by two
  // combining marks: one code point in, three out.
  EXPECT_EQ(to_upper_full(U'ΐ'), U"\u0399\u0308\u0301");
  EXPECT_EQ(to_upper_full(U'A'), U"A");
  EXPECT_EQ(to_upper_full(U'\U00010428'), U"\U00010400");  // Deseret
  EXPECT_EQ(trim_white_space("\u00a0 x y \u3000"), "x y");
}

AppearancePolicy policy_with(std::vector<TextLine> lines) {
  AppearancePolicy p;
  p.text_lines = std::move(lines);
  return p;
}

// The custom value stays empty because a certificate line carries just its key; the text is looked
// up when the policy is resolved.
TextLine cert_line(std::string key) {
  return {std::move(key), TextSource::FromCert, std::nullopt, true};
}
TextLine custom_line(std::string key, std::optional<std::string> value) {
  return {std::move(key), TextSource::Custom, std::move(value), true};
}

const CertView kSigner{"Ad Soyad", "Nitelikli ESHS"};
constexpr std::chrono::year_month_day kDate{std::chrono::year{2025}, March, std::chrono::day{7}};

TEST(Resolve, LooksUpFillsAndDropsLines) {
  TextLine disabled = cert_line("name");
  disabled.enabled = false;
  // Eleven lines go in and four come out. Keys are matched in any letter case, and tarih and
  // sign_time together yield one date line. Email keys are dropped from both sources, as are the
  // disabled line, the blank note, the note without a value and the unknown key "reason". The last
  // line keeps its outer spaces, since blankness decides about dropping and does not trim what
  // stays.
  AppearancePolicy p = policy_with({
      cert_line("SIGNER_NAME"),
      cert_line("Eshs"),
      cert_line("tarih"),
      cert_line("sign_time"),
      cert_line("reason"),
      custom_line("Email", "a@b.c"),
      cert_line("mail"),
      disabled,
      custom_line("note", "  "),
      custom_line("note", std::nullopt),
      custom_line("by", " {signer_name} @ {sign_date} "),
  });
  p.title = "   ";
  p.heading = "{eshs_issuer}";
  p.image_ratio = 200;
  p.font_pt = 9;
  p.image_ref = "logo.png";
  const ResolvedAppearance r = resolve(p, kSigner, kDate);
  EXPECT_EQ(r.resolved_lines, (std::vector<std::string>{"Ad Soyad", "Nitelikli ESHS", "2025-03-07",
                                                        " Ad Soyad @ 2025-03-07 "}));
  // resolve passes a blank title through unchanged; is_visible is the place where blank text
  // counts as nothing.
  EXPECT_EQ(r.title, "   ");
  EXPECT_EQ(r.heading, "Nitelikli ESHS");
  EXPECT_EQ(r.ratio, 70);
  EXPECT_EQ(r.font_pt, 9);
  EXPECT_EQ(r.image_ref, "logo.png");
  // resolve is given no image, so it can carry the reference but not the bytes. resolve_or_default
  // fills these in.
  EXPECT_EQ(r.image_bytes, std::nullopt);
  EXPECT_EQ(r.logo_initials, "AS");
  EXPECT_EQ(r.legal_note, std::string(kLegalNote));

  // The ratio is clamped to 10 through 70 and values between pass unchanged. 0 and 255 are the
  // ends of what a uint8_t can hold.
  for (auto [ratio, clamped] : {std::pair{0, 10}, {40, 40}, {255, 70}}) {
    p.image_ratio = static_cast<std::uint8_t>(ratio);
    EXPECT_EQ(resolve(p, kSigner, kDate).ratio, clamped);
  }
  p.show_legal_note = false;
  p.show_emblem = false;  // resolve keeps image_ref and initials regardless
  const ResolvedAppearance hidden = resolve(p, kSigner, kDate);
  EXPECT_EQ(hidden.legal_note, std::nullopt);
  EXPECT_EQ(hidden.image_ref, "logo.png");
  EXPECT_EQ(hidden.logo_initials, "AS");
}

TEST(Resolve, EmptyNameDropsALineMadeOnlyOfIt) {
  // The template itself is not blank; it becomes blank once the empty name is filled in. The test
  // for dropping a line therefore has to run on the filled text.
  const auto r = resolve(policy_with({custom_line("x", "{signer_name}")}), CertView{}, kDate);
  EXPECT_TRUE(r.resolved_lines.empty());
}

TEST(Resolve, VisibilityAndBandPredicates) {
  // Initials and a legal note do not make an appearance visible, and neither does a blank title.
  // The band asks a different question: it is shown for an image or for initials that are not
  // blank.
  ResolvedAppearance r;
  r.title = "   ";
  r.logo_initials = "AS";
  r.legal_note = "note";
  EXPECT_FALSE(r.is_visible());
  EXPECT_TRUE(r.band_shown());
  r.logo_initials = "  ";
  EXPECT_FALSE(r.band_shown());
  // Presence counts here, not size: an image of zero bytes is still an image.
  r.image_bytes = Bytes{};
  EXPECT_TRUE(r.is_visible());
  EXPECT_TRUE(r.band_shown());
  r = {};
  r.resolved_lines = {" ", "x"};
  EXPECT_TRUE(r.is_visible());
}

// The offset inside the string fixes the instant, while the second argument is the caller's own
// offset, so the two may differ. The parse result is dereferenced unchecked, so pass well-formed
// times.
SigningTime at(std::string_view rfc3339, std::chrono::minutes offset) {
  return SigningTime{*time::parse_rfc3339(rfc3339), offset};
}

TEST(ResolveOrDefault, ReplacesAnInvisibleResultWithTheDefaultAppearance) {
  TextLine off = cert_line("name");
  off.enabled = false;
  // With its one line disabled and no title or heading, this policy resolves to nothing visible,
  // which is what triggers the default appearance. Layout, border and font size are still taken
  // from the policy, and the ratio is clamped from 0 to 10. The image reference is dropped, and
  // the legal note appears although the policy turns it off.
  AppearancePolicy p = policy_with({off});
  p.show_legal_note = false;
  p.layout = Layout::ImageTop;
  p.image_ratio = 0;
  p.border = false;
  p.font_pt = 12;
  p.image_ref = "ignored.png";
  const Bytes image{1, 2, 3};
  // 23:30 at +00:00 is 02:30 the next day at +03:00.
  const ResolvedAppearance r =
      resolve_or_default(p, kSigner, at("2025-03-06T23:30:00Z", 0min), image);
  EXPECT_EQ(r.title, std::nullopt);
  EXPECT_EQ(r.heading, "Ad Soyad");
  EXPECT_EQ(r.resolved_lines,
            (std::vector<std::string>{"Nitelikli ESHS", "Tarih: 07.03.2025 02:30:00 +03:00"}));
  EXPECT_EQ(r.image_bytes, image);
  EXPECT_EQ(r.image_ref, std::nullopt);
  EXPECT_EQ(r.layout, Layout::ImageTop);
  EXPECT_EQ(r.ratio, 10);
  EXPECT_FALSE(r.border);
  EXPECT_EQ(r.font_pt, 12);
  EXPECT_EQ(r.logo_initials, "AS");
  EXPECT_EQ(r.legal_note, std::string(kLegalNote));

  // Without the emblem: no image and no initials, the legal note stays; an
  // empty issuer is kept as a line.
  p.show_emblem = false;
  const ResolvedAppearance plain =
      resolve_or_default(p, CertView{"Ad", ""}, at("2025-03-07T14:05:09+03:00", 180min), image);
  EXPECT_EQ(plain.resolved_lines,
            (std::vector<std::string>{"", "Tarih: 07.03.2025 14:05:09 +03:00"}));
  EXPECT_EQ(plain.image_bytes, std::nullopt);
  EXPECT_EQ(plain.logo_initials, std::nullopt);
  EXPECT_EQ(plain.legal_note, std::string(kLegalNote));
}

TEST(ResolveOrDefault, DateTextUsesTheCallersOffset) {
  const auto p = policy_with({cert_line("date")});
  // The same instant gives two dates: 23:30 UTC is still 6 March at offset 0, but 02:30 on 7 March
  // at 180 minutes. The time line of the default appearance differs in this, as it is written at
  // +03:00 even for a caller at offset 0.
  EXPECT_EQ(
      resolve_or_default(p, kSigner, at("2025-03-06T23:30:00Z", 0min), std::nullopt).resolved_lines,
      std::vector<std::string>{"2025-03-06"});
  EXPECT_EQ(resolve_or_default(p, kSigner, at("2025-03-06T23:30:00Z", 180min), std::nullopt)
                .resolved_lines,
            std::vector<std::string>{"2025-03-07"});
}

TEST(ResolveOrDefault, EmblemRule) {
  const SigningTime when = at("2025-03-07T14:05:09+03:00", 180min);
  const Bytes image{9};
  AppearancePolicy p = policy_with(
      {custom_line("a", " E-İMZALIDIR "), custom_line("b", "E-imzalıdır"), custom_line("c", "Ad")});
  struct Case {
    std::optional<std::string> image_ref;
    std::optional<Bytes> image;
    std::vector<std::string> lines;
    std::optional<Bytes> image_bytes;
  };
  // When an image or a reference is there, the line reading E-İMZALIDIR is left out. The
  // comparison ignores outer spaces but not letter case, so "E-imzalıdır" stays. A reference takes
  // precedence over the bytes passed in, and without either of them all three lines remain.
  const Case cases[] = {
      {std::nullopt, image, {"E-imzalıdır", "Ad"}, image},
      {"logo.png", image, {"E-imzalıdır", "Ad"}, std::nullopt},  // image discarded
      {std::nullopt, std::nullopt, {" E-İMZALIDIR ", "E-imzalıdır", "Ad"}, std::nullopt},
  };
  for (const Case& c : cases) {
    p.image_ref = c.image_ref;
    const auto r = resolve_or_default(p, kSigner, when, c.image);
    EXPECT_EQ(r.resolved_lines, c.lines);
    EXPECT_EQ(r.image_bytes, c.image_bytes);
    EXPECT_EQ(r.image_ref, c.image_ref);
  }
  p.image_ref = "logo.png";
  p.show_emblem = false;
  // Hiding the emblem clears the reference here, unlike in resolve alone. With no image left, the
  // E-İMZALIDIR line stays, hence three lines.
  const auto hidden = resolve_or_default(p, kSigner, when, image);
  EXPECT_EQ(hidden.image_bytes, std::nullopt);
  EXPECT_EQ(hidden.image_ref, std::nullopt);
  EXPECT_EQ(hidden.logo_initials, std::nullopt);
  EXPECT_EQ(hidden.resolved_lines.size(), 3u);
}

TEST(SanitizeCertAgnostic, RemovesOnlyValuesOfFromCertLines) {
  std::vector<TextLine> clean = {custom_line("mail", "a@b"), cert_line("name")};
  // The return value tells whether anything was removed, so a list that needs no change gives
  // false.
  EXPECT_FALSE(sanitize_cert_agnostic(clean));
  EXPECT_EQ(clean[0].custom_value, "a@b");

  TextLine copied = cert_line("name");
  copied.custom_value = "Ad Soyad";
  // A disabled line is cleaned as well and stays disabled, so a signer's name cannot remain in a
  // line that is merely switched off.
  copied.enabled = false;
  std::vector<TextLine> lines = {copied, custom_line("x", "y")};
  EXPECT_TRUE(sanitize_cert_agnostic(lines));
  EXPECT_EQ(lines[0].custom_value, std::nullopt);
  EXPECT_FALSE(lines[0].enabled);
  EXPECT_EQ(lines[1].custom_value, "y");
}

TEST(ResolvedJson, WritesNullsForAbsentTextsAndLeavesOutAbsentExtras) {
  // The empty view has no name, so both the line and the initials are absent. The legal note is on
  // by default and has to be reset to show that its key disappears.
  ResolvedAppearance r = resolve(policy_with({cert_line("name")}), CertView{}, kDate);
  r.legal_note.reset();
  EXPECT_EQ(resolved_to_compact(r),
            R"({"title":null,"heading":null,"resolved_lines":[],"image_bytes":null,)"
            R"("image_ref":null,"layout":"image-left","ratio":40,"border":true})");
  r.title = "T";
  // Image bytes are written as an array of numbers, so 0 and 255 show both ends of the byte range.
  r.image_bytes = Bytes{0, 255};
  r.logo_initials = "AS";
  r.font_pt = 7;
  r.legal_note = "Not";
  EXPECT_EQ(resolved_to_compact(r),
            R"({"title":"T","heading":null,"resolved_lines":[],"image_bytes":[0,255],)"
            R"("image_ref":null,"layout":"image-left","ratio":40,"border":true,)"
            R"("logo_initials":"AS","font_pt":7,"legal_note":"Not"})");
}

}  // namespace
}  // namespace kalvex::appearance

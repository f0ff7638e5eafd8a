/*
 * Pins the two texts of each error: display gives the message for people, diagnostic a form that
 * names the variant and its values. Every row of the table is built through a PadesError factory
 * and passed through both functions.
 */
#include "core/pades/error.hpp"

#include <gtest/gtest.h>

namespace kalvex::pades {
namespace {

TEST(PadesError, DisplayAndDiagnosticFormsPerVariant) {
  struct Case {
    PadesError error;
    std::string_view display, diagnostic;
  };
  // Signer errors show their own message without the "pades:" prefix. The count of PIN tries left
  // appears only in the diagnostic form, as "none" when it is unknown. Quotes and backslashes are
  // escaped in the diagnostic but left as they are in the message, and an empty detail still keeps
  // its colon or quotes.
  const Case cases[] = {
      {PadesError::content_size(9000, 8192),
       "pades: signature container too small (need 9000 bytes, have 8192)",
       "ContentSizeInsufficient { need: 9000, have: 8192 }"},
      {PadesError::pdf("trailer /Root missing"),
       "pades: could not parse input PDF: trailer /Root missing",
       R"(Pdf("trailer /Root missing"))"},
      {PadesError::cms(""), "pades: CMS assembly failed: ", R"(Cms(""))"},
      {PadesError::cms("a \"q\" \\ b"), "pades: CMS assembly failed: a \"q\" \\ b",
       R"(Cms("a \"q\" \\ b"))"},
      {PadesError::signer({SignErrorKind::PinIncorrect, 1, ""}), "PIN incorrect",
       "Sign(PinIncorrect { remaining: 1 })"},
      {PadesError::signer({SignErrorKind::PinIncorrect, std::nullopt, ""}), "PIN incorrect",
       "Sign(PinIncorrect { remaining: none })"},
      {PadesError::signer(SignError::crypto("bad key")), "crypto operation failed: bad key",
       R"(Sign(Crypto("bad key")))"},
      {PadesError::signer({SignErrorKind::TokenLocked, {}, ""}), "token locked",
       "Sign(TokenLocked)"},
      {PadesError::signer({SignErrorKind::AmbiguousKeySelection, {}, ""}),
       "ambiguous private key selection", "Sign(AmbiguousKeySelection)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display(c.error), c.display);
    EXPECT_EQ(diagnostic(c.error), c.diagnostic);
  }
}

}  // namespace
}  // namespace kalvex::pades

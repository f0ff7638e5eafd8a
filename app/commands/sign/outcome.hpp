#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kalvex::commands::sign {

// How one sign_pdf attempt ended, when it did not end with an error text.
struct Signed {
  std::string output_path;  // display form
  std::string achieved_level;
  std::optional<std::string> timestamp_degraded;
};
struct Cancelled {};
struct PinIncorrect {
  std::optional<std::uint8_t> remaining_hint;
  bool final_try = false;
  bool count_low = false;
};
struct FinalTryConfirmRequired {
  bool count_low = false;
  bool confirmed = false;  // false: the PIN state could not be read
};
struct TokenLocked {};
struct CertInvalid {
  std::string code;
  std::string message_tr;
};
struct RevocationUnavailableConfirmRequired {
  std::string code;
  std::string message_tr;
  std::uint32_t recent_override_count = 0;
};

using SignPdfOutcome = std::variant<Signed, Cancelled, PinIncorrect, FinalTryConfirmRequired,
                                    TokenLocked, CertInvalid, RevocationUnavailableConfirmRequired>;

// Compact JSON: "status" first, then the variant's fields in order, an
// absent optional as null.
std::string outcome_json(const SignPdfOutcome& outcome);

}  // namespace kalvex::commands::sign

/*
 * Gives each signing step its text name and wraps it in a small JSON event. The names hold only
 * lowercase letters and underscores, so progress_json can join them in without escaping.
 */
#include "app/commands/sign/progress.hpp"

#include <array>

namespace kalvex::commands::sign {

std::string_view step_name(SignStep step) {
  static constexpr std::array<std::string_view, 7> kNames = {"document_check",
                                                             "cert_revocation_check",
                                                             "cert_revocation_partial",
                                                             "cert_revocation_skipped",
                                                             "pin_and_sign",
                                                             "timestamp",
                                                             "saving"};
  // The enumerator's value is the index, so the names must keep the order of SignStep and values
  // must stay within 0 to 6.
  return kNames[static_cast<std::size_t>(step)];
}

std::string progress_json(SignStep step) {
  std::string out = R"({"type":"step_started","step":")";
  out += step_name(step);
  out += "\"}";
  return out;
}

}  // namespace kalvex::commands::sign

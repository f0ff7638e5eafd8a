/*
 * Writes the result of a signing attempt as one flat JSON object. The variant's index picks the
 * status text, then std::visit picks the fields overload for the alternative held, and both write
 * through the same emitter. Alternatives without data add nothing, so Cancelled gives
 * {"status":"cancelled"}.
 */
#include "app/commands/sign/outcome.hpp"

#include "base/json_emitter.hpp"

namespace kalvex::commands::sign {
namespace {

using json::Emitter;

// The key is written even when the value is absent, so a reader always finds it.
void optional_text(Emitter& out, std::string_view key, const std::optional<std::string>& value) {
  out.key(key);
  value ? out.string(*value) : out.null();
}

void fields(Emitter& out, const Signed& s) {
  out.key("output_path");
  out.string(s.output_path);
  out.key("achieved_level");
  out.string(s.achieved_level);
  optional_text(out, "timestamp_degraded", s.timestamp_degraded);
}
void fields(Emitter&, const Cancelled&) {}
void fields(Emitter& out, const PinIncorrect& p) {
  out.key("remaining_hint");
  // An unknown count becomes null, which stays distinct from a known count of 0.
  p.remaining_hint ? out.integer(*p.remaining_hint) : out.null();
  out.key("final_try");
  out.boolean(p.final_try);
  out.key("count_low");
  out.boolean(p.count_low);
}
void fields(Emitter& out, const FinalTryConfirmRequired& f) {
  out.key("count_low");
  out.boolean(f.count_low);
  out.key("confirmed");
  out.boolean(f.confirmed);
}
void fields(Emitter&, const TokenLocked&) {}
void fields(Emitter& out, const CertInvalid& c) {
  out.key("code");
  out.string(c.code);
  out.key("message_tr");
  out.string(c.message_tr);
}
void fields(Emitter& out, const RevocationUnavailableConfirmRequired& r) {
  out.key("code");
  out.string(r.code);
  out.key("message_tr");
  out.string(r.message_tr);
  out.key("recent_override_count");
  out.integer(r.recent_override_count);
}

std::string_view status(const SignPdfOutcome& outcome) {
  // The order must follow the alternatives of SignPdfOutcome: PinIncorrect is third, so index 2
  // gives "pin_incorrect". The array length is not tied to the variant, so a new alternative needs
  // its text added at the same position.
  static constexpr std::string_view kStatus[] = {"signed",
                                                 "cancelled",
                                                 "pin_incorrect",
                                                 "final_try_confirm_required",
                                                 "token_locked",
                                                 "cert_invalid",
                                                 "revocation_unavailable_confirm_required"};
  return kStatus[outcome.index()];
}

}  // namespace

std::string outcome_json(const SignPdfOutcome& outcome) {
  Emitter out(Emitter::Style::Compact);
  out.begin_object();
  out.key("status");
  out.string(status(outcome));
  // An alternative without a matching fields overload fails to compile here.
  std::visit([&out](const auto& variant) { fields(out, variant); }, outcome);
  out.end_object();
  return out.take();
}

}  // namespace kalvex::commands::sign

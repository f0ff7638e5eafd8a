/*
 * Small helpers for building signature reports: they derive the indication from a verdict, fill in
 * a format failure and join notes.
 */
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

Indication indication_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::Gecerli:
      return Indication::TotalPassed;
    case Verdict::Dogrulanamadi:
      return Indication::Indeterminate;
    case Verdict::Gecersiz:
      break;
  }
  // A value outside the enumeration also ends here, so it cannot read as passed.
  return Indication::TotalFailed;
}

SignatureReport format_failure(std::string note, SignatureKind kind) {
  SignatureReport entry;
  entry.kind = kind;
  entry.verdict = Verdict::Gecersiz;
  entry.indication = Indication::TotalFailed;
  entry.sub_indication = SubIndication::FormatFailure;
  entry.note = std::move(note);
  return entry;
}

std::string append_note(const std::optional<std::string>& note, std::string_view text) {
  // Prevents a leading "; "; an empty `text` still leaves a trailing one.
  if (!note || note->empty()) return std::string(text);
  std::string joined = *note;
  joined.append("; ").append(text);
  return joined;
}

}  // namespace kalvex::verify

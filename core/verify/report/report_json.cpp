/*
 * Turns a verification report into JSON. report_json builds the object for the file and calls
 * signature_json for each signature, which writes enumerations through the json_text overloads and
 * absent optionals as null. ordered_json keeps keys in the order they are first assigned, so the
 * order of the statements is the order of the output. The texts match their enumerations by
 * position alone, so the two must be changed together.
 */
#include "core/verify/report/report_json.hpp"

#include <array>
#include <cstddef>

namespace kalvex::verify {
namespace {

using Json = nlohmann::ordered_json;

// The enumerator's value is the index: Verdict::Dogrulanamadi is 1 and picks the second text. A
// value past the end gives an empty text.
template <class Enum, std::size_t N>
std::string_view text_at(const std::array<std::string_view, N>& texts, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? texts[index] : std::string_view{};
}

// Keeps the key present with null when there is no text, while an empty string stays "" and can be
// told apart.
Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json timestamp_json(const TimestampInfo& info) {
  Json out = Json::object();
  out["gen_time"] = info.gen_time;
  out["policy_oid"] = info.policy_oid;
  out["imprint_binds_signature"] = info.imprint_binds_signature;
  out["imprint_algorithm_supported"] = info.imprint_algorithm_supported;
  out["status"] = json_text(info.status);
  out["poe_unix"] = info.poe_unix ? Json(*info.poe_unix) : Json(nullptr);
  return out;
}

}  // namespace

// The array is a temporary, but its views point at string literals, so the returned view stays
// valid.
std::string_view json_text(SignatureKind value) {
  return text_at(std::array<std::string_view, 2>{"Approval", "DocTimeStamp"}, value);
}
std::string_view json_text(Verdict value) {
  return text_at(std::array<std::string_view, 3>{"GECERLI", "DOGRULANAMADI", "GECERSIZ"}, value);
}
std::string_view json_text(Indication value) {
  return text_at(std::array<std::string_view, 3>{"TOTAL_PASSED", "INDETERMINATE", "TOTAL_FAILED"},
                 value);
}
// A new enumerator needs both its text and a larger array size; with the size left at 9, the value
// 9 would give an empty text.
std::string_view json_text(SubIndication value) {
  return text_at(
      std::array<std::string_view, 9>{"NONE", "NO_CERTIFICATE_CHAIN_FOUND", "NO_POE",
                                      "OUT_OF_BOUNDS_NO_POE", "CRYPTO_CONSTRAINTS_FAILURE_NO_POE",
                                      "HASH_FAILURE", "SIG_CRYPTO_FAILURE", "FORMAT_FAILURE",
                                      "REVOKED"},
      value);
}
std::string_view json_text(SignatureLevel value) {
  return text_at(std::array<std::string_view, 4>{"B-B", "B-T", "B-LT", "B-LTA"}, value);
}
std::string_view json_text(SignatureClass value) {
  return text_at(std::array<std::string_view, 2>{"SES", "QUALIFIED_CANDIDATE"}, value);
}
std::string_view json_text(PostSignRevision value) {
  return text_at(std::array<std::string_view, 3>{"NONE", "LTV_REVISION", "UNMANAGED_CHANGE"},
                 value);
}
// The order has to follow RevocationStatus, which is declared with the revocation check and not in
// report.hpp.
std::string_view json_text(RevocationStatus value) {
  return text_at(std::array<std::string_view, 5>{"NOT_CHECKED", "GOOD", "REVOKED",
                                                 "REVOKED_AFTER_POE", "UNKNOWN"},
                 value);
}
std::string_view json_text(TimestampStatus value) {
  return text_at(std::array<std::string_view, 5>{"TRUSTED", "INTEGRITY_VALID_UNTRUSTED_AUTHORITY",
                                                 "NOT_BINDING", "BROKEN", "UNVERIFIABLE"},
                 value);
}

// A new field goes at the same place here as in SignatureReport, whose order this output follows.
Json signature_json(const SignatureReport& s) {
  Json out = Json::object();
  out["kind"] = json_text(s.kind);
  out["verdict"] = json_text(s.verdict);
  out["indication"] = json_text(s.indication);
  out["sub_indication"] = json_text(s.sub_indication);
  out["level"] = json_text(s.level);
  out["class"] = json_text(s.signature_class);
  out["signer_cn"] = optional_text(s.signer_cn);
  out["issuer_cn"] = optional_text(s.issuer_cn);
  out["serial_masked"] = s.serial_masked;
  out["trusted"] = s.trusted;
  out["modified_after_signing"] = s.modified_after_signing;
  out["post_sign_revision"] = json_text(s.post_sign_revision);
  out["integrity_evaluated"] = s.integrity_evaluated;
  out["timestamp"] = s.timestamp ? timestamp_json(*s.timestamp) : Json(nullptr);
  out["revocation_status"] = json_text(s.revocation_status);
  out["note"] = optional_text(s.note);
  return out;
}

Json report_json(const VerifyReport& report) {
  // Made an array explicitly, because a default Json is null: a report without signatures then
  // gives "signatures": [] with a count of 0.
  Json signatures = Json::array();
  for (const SignatureReport& s : report.signatures) signatures.push_back(signature_json(s));
  Json out = Json::object();
  out["signature_count"] = report.signature_count();
  out["signatures"] = std::move(signatures);
  out["note"] = optional_text(report.note);
  return out;
}

}  // namespace kalvex::verify

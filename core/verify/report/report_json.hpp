#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// The JSON texts of the enumerations.
std::string_view json_text(SignatureKind value);
std::string_view json_text(Verdict value);
std::string_view json_text(Indication value);
std::string_view json_text(SubIndication value);
std::string_view json_text(SignatureLevel value);
std::string_view json_text(SignatureClass value);
std::string_view json_text(PostSignRevision value);
std::string_view json_text(RevocationStatus value);
std::string_view json_text(TimestampStatus value);

// The report as the value of a record's "report" key: signature_count,
// signatures, note, each signature's fields in their declared order, absent
// values as null. dump() of it is the compact form.
nlohmann::ordered_json report_json(const VerifyReport& report);
nlohmann::ordered_json signature_json(const SignatureReport& signature);

}  // namespace kalvex::verify

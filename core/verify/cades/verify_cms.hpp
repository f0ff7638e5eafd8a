#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "core/verify/evaluation/trust.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify::cades {

// Every SignerInfo of a CMS signature file, checked against the original
// file when one is given, else against the encapsulated content; a detached
// signature without its original gives one entry asking for it.
VerifyReport verify_cms(ByteView cms_der, std::optional<ByteView> original, const Trust& trust,
                        std::int64_t at);

// The report of a file that cannot be evaluated at all: one GECERSIZ
// FORMAT_FAILURE entry with the note.
VerifyReport single_failure(std::string note);

}  // namespace kalvex::verify::cades

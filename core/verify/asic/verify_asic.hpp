#pragma once

#include <cstdint>
#include <vector>

#include "core/verify/evaluation/trust.hpp"
#include "core/verify/report/report.hpp"
#include "core/verify/zip/read_entries.hpp"

namespace kalvex::verify::asic {

// A container's signature over its data files. Verified are one XAdES
// signature file whose one signature must cover every data file (a XAdES
// file wins over CAdES files beside it), and one CAdES signature over the
// one data file; every other layout is a note. Never fails.
VerifyReport verify_asic(const std::vector<zip::Entry>& entries, const Trust& trust,
                         std::int64_t at);

}  // namespace kalvex::verify::asic

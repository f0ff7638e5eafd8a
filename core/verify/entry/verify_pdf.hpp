#pragma once

#include <cstdint>

#include "base/bytes.hpp"
#include "core/verify/evaluation/trust.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// Every signature of a PDF in the order found (at most the first 100), with
// the levels the later revisions give them; the damaged signature
// dictionaries as format failures.
VerifyReport verify_pdf(ByteView file, const Trust& trust, std::int64_t at);

}  // namespace kalvex::verify

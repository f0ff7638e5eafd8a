#pragma once

#include <cstdint>

#include "base/bytes.hpp"
#include "core/verify/evaluation/trust.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// At most this many signatures of one file are evaluated and reported.
inline constexpr std::size_t kMaxPdfSignatures = 100;

// Every signature of a PDF, in the order found, with the levels the later
// revisions give them.
VerifyReport verify_pdf(ByteView file, const Trust& trust, std::int64_t at);

}  // namespace kalvex::verify

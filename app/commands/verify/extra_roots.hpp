#pragma once

#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::commands::verify {

// The built-in anchors followed by the user's own roots, read now.
std::vector<Bytes> trust_anchors();

// The file verified against trust_anchors() at the current time.
kalvex::verify::VerifyReport verify_file_with_extra_roots(ByteView file,
                                                          std::optional<ByteView> original);

// The file verified against the given anchors at the current time.
kalvex::verify::VerifyReport verify_now(ByteView file, std::optional<ByteView> original,
                                        const std::vector<Bytes>& anchors);

}  // namespace kalvex::commands::verify

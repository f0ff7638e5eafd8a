#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::commands::verify {

// The built-in anchors followed by the user's own roots, read now.
std::vector<Bytes> trust_anchors();

// The file named `file_name` verified against trust_anchors() at the
// current time.
kalvex::verify::VerifyReport verify_file_with_extra_roots(std::string_view file_name, ByteView file,
                                                          std::optional<ByteView> original);

// The file named `file_name` verified against the given anchors at the
// current time.
kalvex::verify::VerifyReport verify_now(std::string_view file_name, ByteView file,
                                        std::optional<ByteView> original,
                                        const std::vector<Bytes>& anchors);

}  // namespace kalvex::commands::verify

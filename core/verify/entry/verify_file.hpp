#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// Verifies a signed file offline: detects its kind and checks every
// signature against `anchors` (DER: the built-in anchors and the user's
// roots) at `at` (Unix seconds), signature timestamps against the built-in
// timestamp anchors. `original` is the file a detached CMS signature signs.
// Never fails: every problem is a verdict or a note of the report.
VerifyReport verify_file_with(ByteView file, std::optional<ByteView> original,
                              const std::vector<Bytes>& anchors, std::int64_t at);

// verify_file_with for a file the user knows by `file_name`: a ZIP archive
// whose name ends in ".pdf" (any case) is refused with a note, since the
// user opens it in a PDF reader as another document.
VerifyReport verify_named_file_with(std::string_view file_name, ByteView file,
                                    std::optional<ByteView> original,
                                    const std::vector<Bytes>& anchors, std::int64_t at);

// Whether the file is a CMS signature without encapsulated content, whose
// signed original has to be asked for.
bool needs_original_file(ByteView file);

}  // namespace kalvex::verify

#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::commands::sign {

// One page as the page shows and places it, in PDF points.
struct OpenPdfPage {
  double wm = 0, hm = 0;                   // media box size before rotation
  std::uint32_t rotate = 0;                // 0..359
  double llx = 0, lly = 0;                 // media box lower left corner
  double base_width = 0, base_height = 0;  // as displayed: swapped for 90 and 270
};

// Measures every page, in page order. Errors are the user's Turkish texts.
std::expected<std::vector<OpenPdfPage>, std::string> probe_pdf_pages(ByteView pdf);

// A page attribute, looked up through the /Parent chain (at most 32
// dictionaries), references followed.
std::optional<pdf::Value> inherited(const pdf::Document& doc, const pdf::Value& page,
                                    std::string_view key);
// The value with references followed, at most 16 times.
pdf::Value deref(const pdf::Document& doc, const pdf::Value& value);

}  // namespace kalvex::commands::sign
